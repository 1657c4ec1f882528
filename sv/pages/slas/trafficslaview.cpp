/*
 * Gives the columns of the SLA tree their editors and carries accepted values to the records. An
 * editor's signal reaches a slot here, which finds the SLA of the current row through the model
 * and stores the value as text. A codec change also resets the payload size and MOS figures, in
 * the record and in the cells. Copy and remove requests are checked here for a selection, and a
 * copy for its name, before the model does the work.
 */
#include "trafficslaview.h"

#include "base/notice.h"
#include "document/config.h"
#include "document/trafficsla.h"
#include "invalidslavalue.h"
#include "itemeditors/comboboxdelegate.h"
#include "itemeditors/slaspinboxdelegate.h"
#include "pagekit/pagemodel.h"
#include "trafficslamodel.h"

#include <QHeaderView>
#include <QInputDialog>

namespace {

// Held as text because the SLA setters and the cells both take strings.
struct CodecDefaults {
    const char *packetSize;
    const char *minMos;
    const char *targetMos;
};

// The payload and MOS pair that go with a codec; none for an unknown codec.
const CodecDefaults *codecDefaults(const QString &codec)
{
    // Static, so the returned pointers remain valid after the call.
    static const CodecDefaults g711{"210", "4.0", "4.2"};
    static const CodecDefaults g723{"56", "3.5", "3.7"};
    static const CodecDefaults g729{"56", "3.8", "4.0"};
    if (codec == QLatin1String("G711"))
        return &g711;
    if (codec == QLatin1String("G723"))
        return &g723;
    if (codec == QLatin1String("G729"))
        return &g729;
    return nullptr;
}

} // namespace

TrafficSlaView::TrafficSlaView(TrafficSlaModel *model, QWidget *parent) : SvTreeView(parent), m_model(model)
{
    setModel(model);
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would be to the old one.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TrafficSlaView::onCurrentRowChanged);
    // Sets m_packetSizeDelegate, which onCurrentRowChanged uses without a check, so it has to run
    // before any row can become current.
    installDelegates();
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setHighlightSections(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

void TrafficSlaView::installDelegates()
{
    auto *codec = new ComboBoxDelegate(this, false, QString(), false, false);
    codec->setItems({QStringLiteral("G711"), QStringLiteral("G723"), QStringLiteral("G729")});
    setItemDelegateForColumn(TrafficSlaModel::Codec, codec);
    connect(codec, &ComboBoxDelegate::onValueChanged, this, &TrafficSlaView::onCodecChanged);

    auto *dscp = new SpinBoxDelegate(this, 0, 63, 1, QString(), QString(), true);
    setItemDelegateForColumn(TrafficSlaModel::Dscp, dscp);
    connect(dscp, &SpinBoxDelegate::onValueChanged, this, &TrafficSlaView::onDscpChanged);

    // The upper limit here is only the starting one; onCurrentRowChanged adjusts it to the
    // protocol of each SLA row.
    m_packetSizeDelegate = new SpinBoxDelegate(this, 64, 1460, 1, QString(), QString(), true);
    setItemDelegateForColumn(TrafficSlaModel::PacketSize, m_packetSizeDelegate);
    connect(m_packetSizeDelegate, &SpinBoxDelegate::onValueChanged, this, &TrafficSlaView::onPacketSizeChanged);

    using M = TrafficSlaModel;
    // The last two columns name the cells holding the lower and the higher figure of a pair. Both
    // rows of a pair pass them in the same order, whichever of the two is being edited.
    struct WholePair {
        int column;
        int lower, upper, minimumColumn, targetColumn;
        void (TrafficSlaView::*slot)(int);
    };
    // For these measures less is better, so the target is the lower bound, and the Min columns
    // hold what the headings call the maximum acceptable. A target loss of 1 with an acceptable
    // loss of 3 is in order; the reverse is not.
    const WholePair wholes[] = {
        {M::MinVideoMlr, 0, 200, M::TargetVideoMlr, M::MinVideoMlr, &TrafficSlaView::onMinVideoMlrChanged},
        {M::TargetVideoMlr, 0, 200, M::TargetVideoMlr, M::MinVideoMlr, &TrafficSlaView::onTargetVideoMlrChanged},
        {M::MinLoss, 0, 100, M::TargetLoss, M::MinLoss, &TrafficSlaView::onMinLossChanged},
        {M::TargetLoss, 0, 100, M::TargetLoss, M::MinLoss, &TrafficSlaView::onTargetLossChanged},
    };
    for (const WholePair &pair : wholes) {
        auto *delegate = new SlaSpinBoxDelegate(this, pair.lower, pair.upper, 1, QString(), QString(), true,
                                                pair.minimumColumn, pair.targetColumn);
        setItemDelegateForColumn(pair.column, delegate);
        connect(delegate, &SpinBoxDelegate::onValueChanged, this, pair.slot);
        connect(delegate, &SlaSpinBoxDelegate::invalidInput, this, &TrafficSlaView::onInvalidInput);
    }

    struct RealPair {
        int column;
        double lower, upper, step;
        int minimumColumn, targetColumn;
        void (TrafficSlaView::*slot)(double);
    };
    // The order depends on the measure. For rate and MOS more is better, so the Min column is the
    // lower one, as with MOS 4.0 and 4.2. For video DF and jitter the target is the lower one, as
    // with loss.
    const RealPair reals[] = {
        {M::MinRate, 0.01, 500, 0.01, M::MinRate, M::TargetRate, &TrafficSlaView::onMinRateChanged},
        {M::TargetRate, 0.01, 500, 0.01, M::MinRate, M::TargetRate, &TrafficSlaView::onTargetRateChanged},
        {M::MinVideoDf, 0, 10, 0.01, M::TargetVideoDf, M::MinVideoDf, &TrafficSlaView::onMinVideoDfChanged},
        {M::TargetVideoDf, 0, 10, 0.01, M::TargetVideoDf, M::MinVideoDf, &TrafficSlaView::onTargetVideoDfChanged},
        {M::MinJitter, 0, 10, 0.01, M::TargetJitter, M::MinJitter, &TrafficSlaView::onMinJitterChanged},
        {M::TargetJitter, 0, 10, 0.01, M::TargetJitter, M::MinJitter, &TrafficSlaView::onTargetJitterChanged},
        {M::MinMos, 1, 4.2, 0.1, M::MinMos, M::TargetMos, &TrafficSlaView::onMinMosChanged},
        {M::TargetMos, 1, 4.2, 0.1, M::MinMos, M::TargetMos, &TrafficSlaView::onTargetMosChanged},
    };
    for (const RealPair &pair : reals) {
        auto *delegate = new SlaDoubleSpinBoxDelegate(this, pair.lower, pair.upper, pair.step, QString(), QString(),
                                                      true, pair.minimumColumn, pair.targetColumn);
        setItemDelegateForColumn(pair.column, delegate);
        connect(delegate, &DoubleSpinBoxDelegate::onValueChanged, this, pair.slot);
        connect(delegate, &SlaDoubleSpinBoxDelegate::invalidInput, this, &TrafficSlaView::onInvalidInput);
    }
}

// Null when nothing is current or a host-type row is, so callers must test the result.
TrafficSla *TrafficSlaView::currentSla() const
{
    return m_model->slaAt(currentIndex());
}

// Shared by the slots for single values, for both int and double. It turns the number into text
// with slaText and does nothing when the current row has no SLA.
template <typename Number>
void TrafficSlaView::write(void (TrafficSla::*setter)(const QString &), Number value)
{
    if (TrafficSla *sla = currentSla())
        (sla->*setter)(slaText(value));
}

// Changes only the cell in the current row, not the record, so a caller that changes both must
// also call the setter.
void TrafficSlaView::setCell(int column, const QString &text)
{
    const QModelIndex index = currentIndex();
    if (index.isValid())
        m_model->setData(index.sibling(index.row(), column), text, Qt::EditRole);
}

// Only voice rows have an editable codec. Choosing G729, for example, stores payload 56, minimum
// MOS 3.8 and target MOS 4.0, replacing any earlier figures. Both record and cells are written,
// because the user edited neither of those columns directly.
void TrafficSlaView::onCodecChanged(const QString &codec)
{
    TrafficSla *sla = currentSla();
    if (!sla)
        return;
    sla->setCodec(codec);
    const CodecDefaults *defaults = codecDefaults(codec);
    // An unknown codec still gets a payload of 56, but its MOS figures are left as they were.
    const QString packetSize = defaults ? QLatin1String(defaults->packetSize) : QStringLiteral("56");
    sla->setPacketSize(packetSize);
    setCell(TrafficSlaModel::PacketSize, packetSize);
    if (!defaults)
        return;
    sla->setMinMos(QLatin1String(defaults->minMos));
    sla->setTargetMos(QLatin1String(defaults->targetMos));
    setCell(TrafficSlaModel::MinMos, QLatin1String(defaults->minMos));
    setCell(TrafficSlaModel::TargetMos, QLatin1String(defaults->targetMos));
}

// The slots from here to onMinMosChanged each pair one column's editor with one setter. They rely
// on the edited row still being the current one when the signal arrives.
void TrafficSlaView::onDscpChanged(int value) { write(&TrafficSla::setDscp, value); }
void TrafficSlaView::onPacketSizeChanged(int value) { write(&TrafficSla::setPacketSize, value); }
void TrafficSlaView::onTargetRateChanged(double value) { write(&TrafficSla::setTargetRate, value); }
void TrafficSlaView::onMinRateChanged(double value) { write(&TrafficSla::setMinRate, value); }
void TrafficSlaView::onTargetVideoMlrChanged(int value) { write(&TrafficSla::setTargetVideoMlr, value); }
void TrafficSlaView::onMinVideoMlrChanged(int value) { write(&TrafficSla::setMinVideoMlr, value); }
void TrafficSlaView::onTargetVideoDfChanged(double value) { write(&TrafficSla::setTargetVideoDf, value); }
void TrafficSlaView::onMinVideoDfChanged(double value) { write(&TrafficSla::setMinVideoDf, value); }
void TrafficSlaView::onTargetLossChanged(int value) { write(&TrafficSla::setTargetLoss, value); }
void TrafficSlaView::onMinLossChanged(int value) { write(&TrafficSla::setMinLoss, value); }
void TrafficSlaView::onTargetJitterChanged(double value) { write(&TrafficSla::setTargetJitter, value); }
void TrafficSlaView::onMinJitterChanged(double value) { write(&TrafficSla::setMinJitter, value); }
void TrafficSlaView::onTargetMosChanged(double value) { write(&TrafficSla::setTargetMos, value); }
void TrafficSlaView::onMinMosChanged(double value) { write(&TrafficSla::setMinMos, value); }

void TrafficSlaView::onInvalidInput()
{
    warnInvalidSlaValue(QStringLiteral("AdvancedTrafficSla/InvalidSlaValueWarning"));
}

// One payload editor serves all rows, so its range is changed as the current row changes: up to
// 1460 for HTTP and TCP, up to 1472 for other protocols. A host-type row leaves the last range in
// place, as it has no payload to edit.
void TrafficSlaView::onCurrentRowChanged(const QModelIndex &current, const QModelIndex &)
{
    TrafficSla *sla = m_model->slaAt(current);
    if (!sla)
        return;
    const bool stream = sla->protocol() == QLatin1String("HTTP") || sla->protocol() == QLatin1String("TCP");
    m_packetSizeDelegate->setRange(64, stream ? 1460 : 1472);
}

// An empty name is refused inside the loop, so an empty result can only mean that the user
// cancelled. Names already used are matched in any case: with "Laptop" present, "laptop" is
// refused. After a refusal the dialog opens again with the original suggestion, not the rejected
// text.
QString TrafficSlaView::askNewHostType(const QString &hostType)
{
    Config *config = PageModel::config();
    // Read once before the loop; without a configuration no name counts as used.
    const QStringList used = config ? config->hostTypes() : QStringList();
    for (;;) {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Sitrova"), QStringLiteral("Host Type:"),
                                                   QLineEdit::Normal, hostType + QStringLiteral(" - Copy"), &ok);
        if (!ok)
            return QString();
        if (name.contains(QLatin1Char('_')))
            StrongError() << "Illegal character '_' found in name, please enter a valid name.";
        else if (name.isEmpty())
            StrongError() << "Please enter a valid Host Type name.";
        else if (used.contains(name, Qt::CaseInsensitive))
            StrongError() << QStringLiteral("Host Type '%1' already used, please enter a different name.").arg(name);
        else
            return name;
    }
}

void TrafficSlaView::copySelectedHostTypeSlas()
{
    const QModelIndex current = currentIndex();
    TrafficSla *sla = nullptr;
    // A child row gives its own SLA, while a host-type row borrows its first child's, just to
    // learn the host type's name. A host type without children gives null and ends in the warning
    // below.
    if (current.isValid())
        sla = m_model->slaAt(current.parent().isValid() ? current : m_model->index(0, 0, m_model->hostTypeIndex(current)));
    if (!sla) {
        StrongWarning(QStringLiteral("TrafficSlaView/CopySelectedHostTypeSlasWarning"))
            << "Please select a Host Type to be copied.";
        return;
    }
    const QString name = askNewHostType(sla->hostType());
    if (!name.isEmpty())
        m_model->copyHostTypeSlas(current, name);
}

// Any row of the group will do, since the model climbs to the host type itself. It also decides
// whether removal is allowed and reports a refusal, so nothing is checked here beyond the
// selection.
void TrafficSlaView::removeSelectedHostTypeSlas()
{
    if (!currentIndex().isValid()) {
        StrongWarning(QStringLiteral("TrafficSlaView/RemoveSelectedHostTypeSlasWarning"))
            << "Please select a Host Type to be removed.";
        return;
    }
    m_model->removeHostTypeSlas(currentIndex());
}

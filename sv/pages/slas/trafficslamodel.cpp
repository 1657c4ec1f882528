/*
 * Builds a two-level tree from the configuration's SLA records, with host types at the top and
 * their SLAs as child rows. The item in a child row's first column is the key to its record, so
 * lookups, check box changes and removal all go through m_slas. A project change empties the tree
 * and fills it again from the configuration. Copying or removing a host type changes the
 * configuration and the rows in the same call, which keeps the two in step.
 */
#include "trafficslamodel.h"

#include "base/hosttypes.h"
#include "base/notice.h"
#include "document/config.h"
#include "document/devicerecord.h"
#include "document/ecosystemtype.h"
#include "document/trafficsla.h"
#include "itemeditors/checkboxitem.h"
#include "pagekit/pagemodel.h"
#include "pagekit/tablekit.h"

namespace {

const QString voice = QStringLiteral("Voice");
const QString video = QStringLiteral("Video");

QString toolTipFor(int state)
{
    // The tip names what a click would do, not the present state, so a checked box offers to
    // exclude.
    return state == Qt::Checked ? QStringLiteral("Exclude from assessment") : QStringLiteral("Include in assessment");
}

// The texts of the value columns, from MinRate on.
QStringList valueTexts(const TrafficSla *sla)
{
    // The order must follow the Column enum from MinRate to TargetMos. addTrafficSla puts these
    // twelve texts after six leading cells, which fills the eighteen columns.
    return {sla->minRate(),      sla->targetRate(),   sla->minVideoMlr(),  sla->targetVideoMlr(),
            sla->minVideoDf(),   sla->targetVideoDf(), sla->minLoss(),     sla->targetLoss(),
            sla->minJitter(),    sla->targetJitter(),  sla->minMos(),      sla->targetMos()};
}

} // namespace

TrafficSlaModel::TrafficSlaModel(QObject *parent) : QStandardItemModel(0, ColumnCount, parent)
{
    // One heading per Column value, in enum order, since the loop below uses the list position as
    // the column number.
    const QStringList headers{
        QStringLiteral("Host Type"),
        QStringLiteral("Traffic Type"),
        QStringLiteral("Applications/\nServices\n Measured"),
        QStringLiteral("Codec"),
        QStringLiteral("DSCP"),
        QStringLiteral("TCP/UDP\nPayload Size\n (bytes)"),
        QStringLiteral("Minimum\n Acceptable\n Rate\n (Mbits/s)"),
        QStringLiteral("Target\n Rate\n (Mbits/s)"),
        QStringLiteral("Maximum\n Acceptable\n Video MLR\n (packets/s)"),
        QStringLiteral("Target\n Video MLR\n (packets/s)"),
        QStringLiteral("Maximum\n Acceptable\n Video DF\n (Sec)"),
        QStringLiteral("Target\n Video DF\n (Sec)"),
        QStringLiteral("Maximum\n Acceptable\n Loss\n (%)"),
        QStringLiteral("Target\n Loss\n (%)"),
        QStringLiteral("Maximum\n Acceptable\n Jitter\n (Sec)"),
        QStringLiteral("Target\n Jitter\n (sec)"),
        QStringLiteral("Minimum\n Acceptable\n MOS"),
        QStringLiteral("Target\n MOS"),
    };
    for (int column = 0; column < headers.size(); ++column)
        setHeaderData(column, Qt::Horizontal, headers.at(column), Qt::EditRole);
    PageModel::connectProjectChanged(this, &TrafficSlaModel::onProjectChanged);
}

// The tests run from special to general, and the first match wins: HTTP is "Web" whatever the
// application, then voice, then video, then plain UDP or TCP. For example, template "Smartphone",
// direction "LoopbackUpstream" and protocol "UDP" with another application give "Upstream UDP
// Speed Test".
QString TrafficSlaModel::trafficType(const TrafficSla *sla)
{
    // The host type stands in only when the template is null. A renamed host type whose template
    // is "Laptop" therefore still counts as a laptop for the speed test suffix.
    const QString hostTemplate = sla->hostTemplate().isNull() ? sla->hostType() : sla->hostTemplate();
    QString direction = sla->direction();
    if (direction == QLatin1String("LoopbackUpstream"))
        direction = QStringLiteral("Upstream");
    else if (direction == QLatin1String("LoopbackDownstream"))
        direction = QStringLiteral("Downstream");
    const QString protocol = sla->protocol();
    if (protocol == QLatin1String("HTTP"))
        return direction + QStringLiteral(" Web ") + protocol;
    if (sla->application() == voice)
        return QStringLiteral("Voice ") + protocol;
    if (sla->application() == video)
        return direction + QStringLiteral(" Video ") + protocol;
    if (protocol == QLatin1String("UDP") || protocol == QLatin1String("TCP")) {
        QString text = direction + QLatin1Char(' ') + protocol;
        if (hostTemplate == QLatin1String("Laptop") || hostTemplate == QLatin1String("Smartphone"))
            text += QStringLiteral(" Speed Test");
        return text;
    }
    return protocol;
}

// Compares the text exactly, case included. A null result tells addTrafficSla to start a new
// host-type row.
QStandardItem *TrafficSlaModel::hostTypeItem(const QString &hostType) const
{
    for (int row = 0; row < rowCount(); ++row) {
        QStandardItem *top = item(row, HostType);
        if (top && top->text() == hostType)
            return top;
    }
    return nullptr;
}

void TrafficSlaModel::addTrafficSla(TrafficSla *sla)
{
    if (!sla)
        return;
    QStandardItem *parent = hostTypeItem(sla->hostType());
    const bool newParent = !parent;
    if (newParent)
        parent = readOnlyItem(sla->hostType());

    // This item sits in the HostType column of the child row and later serves as the key in
    // m_slas.
    auto *check = new CheckBoxItem(QString());
    check->setCheckable(true);
    check->setEditable(false);
    const Qt::CheckState state = sla->enabled() ? Qt::Checked : Qt::Unchecked;
    check->setCheckState(state, false);
    check->setToolTip(toolTipFor(state));
    // Connected after the initial state is set, so filling a row does not call
    // onCheckBoxStateChanged and write back to the record.
    connect(check, &CheckBoxItem::stateChanged, this, &TrafficSlaModel::onCheckBoxStateChanged);

    const QString application = sla->application();
    // Voice and video rows show a codec, but only voice may change it. Their payload size is
    // locked; for voice it follows the codec, as TrafficSlaView::onCodecChanged sets it.
    const bool media = application == voice || application == video;
    auto *codec = new QStandardItem(media ? sla->codec() : QString());
    codec->setEditable(application == voice);
    auto *packetSize = new QStandardItem(sla->packetSize());
    packetSize->setEditable(!media && !sla->packetSize().isEmpty());

    QList<QStandardItem *> row{check, readOnlyItem(trafficType(sla)), readOnlyItem(application), codec,
                               new QStandardItem(sla->dscp()), packetSize};
    for (const QString &text : valueTexts(sla)) {
        auto *value = new QStandardItem(text);
        // An empty value stays locked, so the row offers editors only for figures the record
        // already has.
        value->setEditable(!text.isEmpty());
        row << value;
    }
    parent->insertRow(parent->rowCount(), row);

    // A new host-type row joins the model with its first child already in place. The other columns
    // get read-only items because QStandardItemModel treats a cell without an item as editable.
    if (newParent) {
        QList<QStandardItem *> top{parent};
        for (int column = 1; column < ColumnCount; ++column)
            top << readOnlyItem();
        appendRow(top);
    }
    m_slas.insert(check, sla);
}

void TrafficSlaModel::addTrafficSlas(const TrafficSlaList &slas)
{
    for (TrafficSla *sla : slas)
        addTrafficSla(sla);
}

// Works from any column, since it first moves to the row's HostType cell. A host-type item is not
// a key in m_slas, so it gives null, as does a record that has been deleted, because QPointer
// clears itself.
TrafficSla *TrafficSlaModel::slaAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    QStandardItem *check = itemFromIndex(index.sibling(index.row(), HostType));
    return m_slas.value(check);
}

// The tree is only two levels deep, so one step up is enough.
QModelIndex TrafficSlaModel::hostTypeIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    const QModelIndex row = index.parent().isValid() ? index.parent() : index;
    return row.sibling(row.row(), HostType);
}

// Does nothing without a configuration or a valid index. The caller must supply a name not yet in
// use, as TrafficSlaView::askNewHostType does.
void TrafficSlaModel::copyHostTypeSlas(const QModelIndex &index, const QString &newHostType)
{
    Config *config = PageModel::config();
    const QModelIndex hostType = hostTypeIndex(index);
    if (!config || !hostType.isValid())
        return;
    // The copies are collected first and added after the loop, so the rows being read do not shift
    // or grow meanwhile. Each gets its new host type before that, because addTrafficSla picks the
    // parent row by it.
    TrafficSlaList copies;
    for (int row = 0; row < rowCount(hostType); ++row) {
        if (TrafficSla *sla = slaAt(this->index(row, HostType, hostType))) {
            TrafficSla *copy = config->createTrafficSla(sla);
            copy->setHostType(newHostType);
            copies << copy;
        }
    }
    addTrafficSlas(copies);
    config->addHostType(newHostType);
}

// Checks built-in names first, then ecosystem details, then the project's devices, and returns the
// first reason found. Built-in names match in any case, while the uses are compared exactly.
QString TrafficSlaModel::removalRefusal(const QString &hostType) const
{
    for (const QString &builtIn : builtInHostTypes()) {
        if (builtIn.compare(hostType, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Unable to remove default Host Type '%1'.").arg(hostType);
    }
    Config *config = PageModel::config();
    if (config) {
        for (EcosystemType *type : config->ecosystemTypes()) {
            for (EcosystemDetail *detail : type->details()) {
                if (detail->hostType() == hostType)
                    return QStringLiteral("Host Type '%1' is currently being used by Ecosystem Devices, unable to "
                                          "remove.")
                        .arg(hostType);
            }
        }
    }
    if (Project *project = PageModel::project()) {
        for (DeviceRecord *device : project->devices()) {
            if (device->profile() == hostType)
                return QStringLiteral("Host Type '%1' is currently being used by Mobile Agents, unable to remove.")
                    .arg(hostType);
        }
    }
    return QString();
}

void TrafficSlaModel::removeHostTypeSlas(const QModelIndex &index)
{
    const QModelIndex hostType = hostTypeIndex(index);
    if (!hostType.isValid() || rowCount(hostType) == 0)
        return;
    TrafficSla *first = slaAt(this->index(0, HostType, hostType));
    if (!first)
        return;
    // Kept as a copy, because the record it comes from is removed before the name is needed again
    // for removeHostType.
    const QString name = first->hostType();
    const QString refusal = removalRefusal(name);
    if (!refusal.isEmpty()) {
        StrongError() << refusal;
        return;
    }
    Config *config = PageModel::config();
    // Rows stay in place during the loop, so the row numbers hold. Each entry leaves m_slas before
    // removeRow deletes its item; otherwise the hash would keep a key to a deleted item.
    for (int row = 0; row < rowCount(hostType); ++row) {
        QStandardItem *check = itemFromIndex(this->index(row, HostType, hostType));
        TrafficSla *sla = m_slas.take(check);
        if (sla && config)
            config->removeTrafficSla(sla);
    }
    removeRow(hostType.row());
    if (config)
        config->removeHostType(name);
}

// The map is emptied before the rows, since its keys are items that removeRows deletes. Removing
// rows rather than calling clear() keeps the headings. A null configuration leaves the tree empty.
void TrafficSlaModel::reloadTrafficSlasFromConfig(Config *config)
{
    m_slas.clear();
    removeRows(0, rowCount());
    if (config)
        addTrafficSlas(config->trafficSlas());
}

void TrafficSlaModel::onProjectChanged()
{
    reloadTrafficSlasFromConfig(PageModel::config());
}

void TrafficSlaModel::onCheckBoxStateChanged(int, int state)
{
    // The item is found through sender(), so this slot works only when called by a signal. Any
    // other sender gives a null key, finds no record and ends here.
    auto *check = qobject_cast<CheckBoxItem *>(sender());
    TrafficSla *sla = m_slas.value(check);
    if (!sla)
        return;
    sla->setEnabled(state == Qt::Checked);
    check->setToolTip(toolTipFor(state));
}

/*
 * Shows the ecosystem model as a tree and writes edits back to the records. Each editable column
 * has a delegate that offers or limits the input; its signal leads to a slot that stores the value
 * in the record of the current row. The model listens to the record's changed signal and updates
 * the row from there. The host type and network choices are loaded from the configuration at each
 * project change, and the column layout is kept in the settings between sessions.
 */
#include "ecosystemview.h"

#include "base/notice.h"
#include "document/config.h"
#include "document/ecosystemtype.h"
#include "ecosystemmodel.h"
#include "itemeditors/listdelegate.h"
#include "itemeditors/spinboxdelegate.h"
#include "pagekit/pagemodel.h"
#include "pagekit/tablekit.h"
#include "pages/networks/networkdelegate.h"

#include <QHeaderView>
#include <QSettings>

// Used for both reading and saving, so changing it makes column layouts already stored go unused.
static const char *const headerStateKey = "AdvancedEcosystemSla/state";

EcosystemView::EcosystemView(EcosystemModel *model, QWidget *parent)
    : SvTreeView(parent), m_model(model), m_hostTypes(new ListDelegate(this)), m_networks(new NetworkDelegate(this))
{
    setModel(model);
    PageModel::connectProjectChanged(this, &EcosystemView::onProjectChanged);

    auto *clients = new SpinBoxDelegate(this, 0, EcosystemModel::clientLimit, 1, QString(), QString(), true);
    // Accepts whole dBm values from 0 to 14.
    auto *power = new SpinBoxDelegate(this, 0, 14, 1, QString(), QString(), true);
    m_hostTypes->setObjectName(QStringLiteral("hostTypeDelegate"));
    m_networks->setObjectName(QStringLiteral("networkDelegate"));
    setItemDelegateForColumn(EcosystemModel::GoldenClientCountColumn, clients);
    setItemDelegateForColumn(EcosystemModel::HostTypeColumn, m_hostTypes);
    setItemDelegateForColumn(EcosystemModel::NetworkColumn, m_networks);
    setItemDelegateForColumn(EcosystemModel::PowerColumn, power);
    connect(clients, &SpinBoxDelegate::onValueChanged, this, &EcosystemView::onClientCountChanged);
    connect(m_hostTypes, &ListDelegate::valueChanged, this, &EcosystemView::onHostTypeChanged);
    connect(m_networks, &ListDelegate::valueChanged, this, &EcosystemView::onNetworkChanged);
    connect(power, &SpinBoxDelegate::onValueChanged, this, &EcosystemView::onPowerChanged);
    connect(clients, &SpinBoxDelegate::invalidValue, this, &EcosystemView::onInvalidInput);
    connect(power, &SpinBoxDelegate::invalidValue, this, &EcosystemView::onInvalidInput);

    // Defaults only: the stored layout is restored after them and wins where there is one.
    const int widths[] = {100, 150, 150, 100, 75};
    for (int column = 0; column < 5; ++column)
        header()->resizeSection(column, widths[column]);
    header()->setHighlightSections(false);
    restoreHeaderState(header(), QLatin1String(headerStateKey));

    // A project opened before this view was made sends no further signal, so its lists are loaded
    // here.
    if (PageModel::project())
        onProjectChanged();
}

EcosystemView::~EcosystemView()
{
    saveHeaderState(header(), QLatin1String(headerStateKey));
}

void EcosystemView::onProjectChanged()
{
    Config *config = PageModel::config();
    if (!config)
        return;
    m_hostTypes->updateList(config->hostTypes());
    // This slot can run again for the same configuration; unique connections keep a new host type
    // from being added twice.
    connect(config, &Config::hostTypeAdded, m_hostTypes, &ListDelegate::addItem, Qt::UniqueConnection);
    connect(config, &Config::hostTypeRemoved, m_hostTypes, &ListDelegate::removeItem, Qt::UniqueConnection);
    // Network names have no such connections here, so this copy is renewed only when this slot
    // runs.
    m_networks->updateList(config->networkNames());
    // Expands only rows that exist now, so the model must have refilled itself first; it is built,
    // and so connected, before this view.
    expandAll();
}

EcosystemDetail *EcosystemView::currentDetail() const
{
    // Relies on the edited cell being the current one. A type row or no current row gives null,
    // and the slots below then do nothing.
    return m_model->detail(currentIndex());
}

void EcosystemView::onClientCountChanged(int count)
{
    if (EcosystemDetail *detail = currentDetail())
        detail->setTargetClient(QString::number(count));
}

void EcosystemView::onInvalidInput()
{
    // Only reports the refused input; no record or cell is touched here.
    StrongWarning(QStringLiteral("AdvancedEcosystemSla/InvalidSlaValueWarning"))
        << "The entered value will not allow the SLA to be met. "
        << "Reverting back to previous value.";
}

void EcosystemView::onHostTypeChanged(const QString &hostType)
{
    if (EcosystemDetail *detail = currentDetail())
        detail->setHostType(hostType);
}

void EcosystemView::onNetworkChanged(const QString &network)
{
    if (EcosystemDetail *detail = currentDetail())
        detail->setNetwork(network);
}

void EcosystemView::onPowerChanged(int power)
{
    if (EcosystemDetail *detail = currentDetail())
        detail->setPower(QString::number(power));
}

/*
 * Turns cell edits in the tree into changes of device records. A click prepares the host type and
 * server delegates for the role of the clicked row; when an editor commits, its delegate signals a
 * slot here that writes to the record of the current row. Text that a record does not take as
 * typed is replaced in the cell through setCurrentCell, after the editor has finished. The
 * "Connect All" box and the model drive each other: a tick starts the model's connecting, and the
 * model can clear the box again.
 */
#include "devicetreeview.h"

#include "adddevicedialog.h"
#include "devicemodel.h"

#include "app/devicebridge.h"
#include "base/notice.h"
#include "document/config.h"
#include "document/hostport.h"
#include "document/project.h"
#include "itemeditors/aftereditorevent.h"
#include "itemeditors/comboboxdelegate.h"
#include "itemeditors/lineeditdelegate.h"
#include "itemeditors/listdelegate.h"
#include "pagekit/pagemodel.h"
#include "pagekit/tablekit.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QSettings>

namespace {

const QString stateKey = QStringLiteral("DevicesAgentsTreeState");
// The saved header layout is used only when this key exists in the settings. After a change of
// this string the next start ignores the stored layout and keeps the constructor's widths, until
// the destructor writes both keys again.
const QString layoutMarker = QStringLiteral("v3");

// Gives the names that can be offered as servers, or an empty list without a project. With
// ecosystemOnly a record must be a DeviceBridge that has the ecosystem capability: of agents A
// (capable) and B (not capable), true gives A, and false gives A and B.
QStringList stationaryAliases(bool ecosystemOnly)
{
    QStringList aliases;
    if (Project *project = PageModel::project()) {
        for (DeviceRecord *record : project->stationaryDevices()) {
            auto *bridge = qobject_cast<DeviceBridge *>(record);
            if (!ecosystemOnly || (bridge && bridge->hasEcosystemCapability()))
                aliases << record->alias();
        }
    }
    return aliases;
}

} // namespace

DeviceTreeView::DeviceTreeView(DeviceModel *model, QWidget *parent)
    : SvTreeView(parent), m_model(model), m_hostTypes(new ListDelegate(this)),
      m_servers(new ComboBoxDelegate(this, false, QString(), true, false)), m_checkAll(new QCheckBox(this))
{
    setModel(model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);

    auto *names = new LineEditDelegate(this, 64);
    auto *addresses = new LineEditDelegate(this, 64);
    m_hostTypes->setObjectName(QStringLiteral("hostTypeDelegate"));
    m_hostTypes->updateList(model->hostTypesForRole(DeviceRecord::Stationary));
    setItemDelegateForColumn(DeviceModel::NicknameColumn, names);
    setItemDelegateForColumn(DeviceModel::AddressColumn, addresses);
    setItemDelegateForColumn(DeviceModel::HostTypeColumn, m_hostTypes);
    setItemDelegateForColumn(DeviceModel::ServerColumn, m_servers);
    connect(names, &LineEditDelegate::onTextChanged, this, &DeviceTreeView::onNameChanged);
    connect(addresses, &LineEditDelegate::onTextChanged, this, &DeviceTreeView::onAddressChanged);
    connect(m_hostTypes, &ListDelegate::valueChanged, this, &DeviceTreeView::onHostTypeChanged);
    connect(m_servers, &ComboBoxDelegate::onValueChanged, this, &DeviceTreeView::onFixedEndpointChanged);

    connect(this, &QTreeView::clicked, this, &DeviceTreeView::handleClicked);
    connect(model, &DeviceModel::deviceAdded, this, &DeviceTreeView::onDeviceAdded);
    connect(model, &DeviceModel::uncheckCheckAll, this, &DeviceTreeView::uncheckCheckAll);
    PageModel::connectProjectChanged(this, &DeviceTreeView::onProjectChanged);

    QHeaderView *head = header();
    head->setSectionResizeMode(QHeaderView::Interactive);
    head->setHighlightSections(false);
    head->setStretchLastSection(true);
    head->setSectionsMovable(false);
    head->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // One width per DeviceModel::Column, seven in all. The loop runs to ColumnCount, so a new
    // column needs an entry here too. The last column stretches, so its 100 gives way to the space
    // that is left.
    const int widths[] = {180, 90, 90, 90, 135, 120, 100};
    for (int column = 0; column < DeviceModel::ColumnCount; ++column)
        setColumnWidth(column, widths[column]);

    m_checkAll->setObjectName(QStringLiteral("CheckAllBox"));
    m_checkAll->setToolTip(QStringLiteral("Connect All"));
    // The box is a child of the view laid over the top left corner, not part of a header section.
    // It stays above the state column because sections cannot be moved.
    m_checkAll->move(4, 4);
    connect(m_checkAll, &QCheckBox::stateChanged, this, &DeviceTreeView::onConnectAll);

    QSettings settings;
    // Comes after the widths are set, so that a stored layout overrides these defaults.
    if (settings.contains(layoutMarker))
        restoreHeaderState(head, stateKey);
    expandAll();
    // Called directly once, so that host types and config connections are in place for a project
    // that is already open.
    onProjectChanged();
}

DeviceTreeView::~DeviceTreeView()
{
    saveHeaderState(header(), stateKey);
    QSettings().setValue(layoutMarker, 1);
}

// Gives null for an invalid index as well as for a group row, so callers test the result before
// using it.
DeviceBridge *DeviceTreeView::bridgeAt(const QModelIndex &index) const
{
    return index.isValid() ? m_model->bridgeOf(index) : nullptr;
}

DeviceBridge *DeviceTreeView::currentBridge() const
{
    return bridgeAt(currentIndex());
}

bool DeviceTreeView::isUsedAsServer(DeviceBridge *bridge) const
{
    for (DeviceBridge *other : m_model->devices()) {
        // Servers are matched by exact name, not by pointer, which relies on device names being
        // unique.
        if (other->associatedDevice() && other->associatedDevice()->alias() == bridge->alias())
            return true;
    }
    return false;
}

void DeviceTreeView::removeSelected()
{
    const QModelIndex current = currentIndex();
    if (!bridgeAt(current))
        return;
    // The current cell may be in any column, while the model identifies a row by its Nickname
    // item.
    m_model->removeDevice(m_model->itemFromIndex(current.siblingAtColumn(DeviceModel::NicknameColumn)));
}

// After the editor has written what was typed: the cell shows what the record took.
void DeviceTreeView::setCurrentCell(int column, const QString &text)
{
    // The write happens later, so the cell is fixed now, before the current row can change. A
    // persistent index follows its row, and if the row is gone by then it turns invalid,
    // itemFromIndex gives null and nothing is written.
    const QPersistentModelIndex index = currentIndex().siblingAtColumn(column);
    afterEditorEvent(this, [this, index, text] {
        if (QStandardItem *item = m_model->itemFromIndex(index))
            item->setText(text);
    });
}

// ---- preparing and committing edits

void DeviceTreeView::handleClicked(const QModelIndex &index)
{
    DeviceBridge *bridge = bridgeAt(index);
    // Group rows have no record, and a reserved device is left as it is.
    if (!bridge || bridge->isReserved())
        return;
    QStandardItem *nameItem = m_model->itemFromIndex(index.siblingAtColumn(DeviceModel::NicknameColumn));
    if (bridge->role() == DeviceRecord::Stationary) {
        m_model->setEnableHostType(nameItem, index.row(), false);
        m_model->setEnableFixedAgentEndpoint(nameItem, index.row(), false);
        return;
    }
    const bool mobile = bridge->role() == DeviceRecord::Survey;
    // One delegate serves the whole column, so its list has to be refilled for the role of the
    // clicked row before an editor opens.
    m_hostTypes->updateList(m_model->hostTypesForRole(bridge->role()));
    QStringList servers = stationaryAliases(!mobile);
    // With agents A and B a mobile device is offered "<WiFi scan only>", A and B. The first entry
    // matches no agent's name, so choosing it makes onFixedEndpointChanged clear the associated
    // device.
    if (mobile)
        servers.prepend(QStringLiteral("<WiFi scan only>"));
    m_servers->setItems(servers);
    // The list can be empty only for a device that is not mobile, as the mobile list has at least
    // its first entry. The cell then shows the server the record still holds.
    if (servers.isEmpty() && bridge->associatedDevice())
        m_model->itemFromIndex(index.siblingAtColumn(DeviceModel::ServerColumn))
            ->setText(bridge->associatedDevice()->alias());
}

void DeviceTreeView::onNameChanged(const QString &name)
{
    DeviceBridge *bridge = currentBridge();
    if (!bridge)
        return;
    if (Project *project = PageModel::project()) {
        for (DeviceRecord *other : project->devices()) {
            // Skipping the record itself lets a device change just the case of its own name, "lab"
            // to "Lab", while another device called "LAB" blocks it.
            if (other != bridge && other->alias().compare(name, Qt::CaseInsensitive) == 0) {
                setCurrentCell(DeviceModel::NicknameColumn, bridge->alias());
                afterEditorEvent(this, [this, name] { emit duplicateDeviceName(name); });
                return;
            }
        }
    }
    // Must run before setAlias, while the record still gives the old name that the other places
    // are searched for.
    if (bridge->role() == DeviceRecord::Stationary)
        stationaryDeviceNameChanged(bridge->alias(), name);
    bridge->setAlias(name);
    // An empty nickname gives the record its object name.
    setCurrentCell(DeviceModel::NicknameColumn, bridge->alias());
}

void DeviceTreeView::stationaryDeviceNameChanged(const QString &oldName, const QString &newName)
{
    m_model->fixedAgentNameChanged(oldName, newName);
    m_servers->renameItem(oldName, newName);
}

void DeviceTreeView::onAddressChanged(const QString &text)
{
    DeviceBridge *bridge = currentBridge();
    if (!bridge)
        return;
    const HostPort address = HostPort::parse(text);
    if (!address.ok || address.host.isEmpty()) {
        QString shown = bridge->address();
        // The port is shown only when it differs from the role's default: for an agent, host "lab"
        // with "18100" shows as "lab", with "18200" as "lab:18200".
        if (bridge->service() != DeviceModel::defaultService(bridge->role()))
            shown += QLatin1Char(':') + bridge->service();
        setCurrentCell(DeviceModel::AddressColumn, shown);
        // An empty host without a parse error just restores the cell. The error text is copied
        // into the lambda because the parse result is gone when it runs.
        if (!address.ok)
            afterEditorEvent(this, [error = address.error] { StrongError() << error; });
        return;
    }
    bridge->setAddress(address.host);
    // Leaving out the port resets the service to the role's default, even if the record had
    // another port before.
    bridge->setService(address.port.isEmpty() ? DeviceModel::defaultService(bridge->role()) : address.port);
}

void DeviceTreeView::onHostTypeChanged(const QString &type)
{
    if (DeviceBridge *bridge = currentBridge())
        bridge->setProfile(type);
}

void DeviceTreeView::onFixedEndpointChanged(const QString &text)
{
    DeviceBridge *bridge = currentBridge();
    if (!bridge)
        return;
    // Stays null when no stationary device has the chosen name, and setting null removes the
    // association.
    DeviceRecord *server = nullptr;
    if (Project *project = PageModel::project()) {
        for (DeviceRecord *record : project->stationaryDevices()) {
            if (record->alias() == text) {
                server = record;
                break;
            }
        }
    }
    bridge->setAssociatedDevice(server);
}

// ---- the rest

void DeviceTreeView::onConnectAll(int state)
{
    if (state == Qt::Checked) {
        m_model->connectStationaryDevices();
        m_checkAll->setToolTip(QStringLiteral("Disconnect All"));
    } else {
        m_model->uncheckAll();
        m_checkAll->setToolTip(QStringLiteral("Connect All"));
    }
}

void DeviceTreeView::uncheckCheckAll()
{
    // If the box was ticked, this emits stateChanged and so runs onConnectAll, which unticks the
    // rows. If it was already clear, no signal follows, which ends the exchange between box and
    // model.
    m_checkAll->setChecked(false);
    m_checkAll->setToolTip(QStringLiteral("Connect All"));
}

void DeviceTreeView::onProjectChanged()
{
    m_hostTypes->updateList(m_model->hostTypesForRole(DeviceRecord::Stationary));
    if (Config *config = PageModel::config()) {
        // This slot runs on every project change, and the unique connection keeps a host type from
        // being added twice when the config is the same object as before.
        connect(config, &Config::hostTypeAdded, m_hostTypes, &ListDelegate::addItem, Qt::UniqueConnection);
        connect(config, &Config::hostTypeRemoved, m_hostTypes, &ListDelegate::removeItem, Qt::UniqueConnection);
    }
    expandAll();
}

void DeviceTreeView::onDeviceAdded(const QModelIndex &index)
{
    expand(index.parent());
    expand(index);
}

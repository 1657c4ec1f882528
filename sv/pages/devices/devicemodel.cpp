/*
 * Keeps the devices as rows in a tree of groups and connects or disconnects them from their tick
 * boxes. m_bridges leads from a row's name item to its device and m_nameItems leads back, so both
 * must change together. A tick reaches onCheckBoxStateChanged(), which stores the request in the
 * state cell, locks the row and calls reserve() or detach(). onDeviceStateChanged() then weighs
 * that request against the state reached and settles the row. A project change rebuilds all rows,
 * carrying open requests over. Connecting everything ticks the servers first and lets the clients
 * follow once a server is reserved.
 */
#include "devicemodel.h"

#include "adddevicedialog.h"

#include "app/devicebridge.h"
#include "app/devicepairing.h"
#include "base/notice.h"
#include "document/config.h"
#include "document/project.h"
#include "itemeditors/checkboxitem.h"
#include "pagekit/pagemodel.h"
#include "pagekit/tablekit.h"
#include "pagekit/themeicon.h"

#include <QMessageBox>

namespace {

// This text is compared with mappedState() and also stored as a request, so it must match what
// mappedState() returns for a connected device.
const QString connectedText = QStringLiteral("Connected");
const QString disconnectedText = QStringLiteral("Disconnected");

} // namespace

DeviceModel::DeviceModel(QObject *parent) : QStandardItemModel(0, ColumnCount, parent)
{
    const QStringList headers{QStringLiteral("State"),        QStringLiteral("Agent/Device\nType"),
                              QStringLiteral("Nickname"),     QStringLiteral("Address"),
                              QStringLiteral("Host Type"),    QStringLiteral("Stationary Server"),
                              QStringLiteral("Description")};
    // headers.at() has no fallback for a missing entry: a new column needs a header at the same
    // position in the list.
    for (int column = 0; column < ColumnCount; ++column)
        setHeaderData(column, Qt::Horizontal, headers.at(column), Qt::EditRole);
    PageModel::connectProjectChanged(this, &DeviceModel::onProjectChanged);
    // Builds the groups, and the rows of a project that is already open, without waiting for the
    // first change signal.
    onProjectChanged();
}

QIcon DeviceModel::idleIcon()
{
    // Created on the first call, not at program start, when there is no GUI application to load
    // icons yet.
    static const QIcon icon = themeIcon(QStringLiteral("user-offline"));
    return icon;
}

QIcon DeviceModel::connectedIcon()
{
    static const QIcon icon = themeIcon(QStringLiteral("user-available"));
    return icon;
}

QIcon DeviceModel::failedIcon()
{
    static const QIcon icon = themeIcon(QStringLiteral("user-busy"));
    return icon;
}

QString DeviceModel::defaultService(DeviceRecord::Role role)
{
    return role == DeviceRecord::Ecosystem ? QStringLiteral("5000") : QStringLiteral("18100");
}

// Callers show this only while the device is connected. A stationary server without the ecosystem
// capability and a mobile client both read "Agent".
QString DeviceModel::typeText(DeviceBridge *bridge)
{
    if (bridge->role() == DeviceRecord::Stationary && bridge->hasEcosystemCapability())
        return QStringLiteral("QN4807");
    if (bridge->role() == DeviceRecord::Ecosystem)
        return QStringLiteral("QT4807");
    return QStringLiteral("Agent");
}

QStringList DeviceModel::hostTypesForRole(DeviceRecord::Role role) const
{
    switch (role) {
    case DeviceRecord::Survey: {
        Config *config = PageModel::config();
        // With no config the list is empty. addDevice() then leaves the host type cell blank and
        // the device's profile as it is.
        return config ? config->hostTypes() : QStringList();
    }
    case DeviceRecord::Ecosystem:
        return AddDeviceDialog::stationaryClientHostTypes();
    default:
        return {};
    }
}

// ---- rows

QStandardItem *DeviceModel::appendGroup(QStandardItem *parent, const QString &label)
{
    QList<QStandardItem *> cells{readOnlyItem(label)};
    // Blank read-only cells fill the rest of the group row, so that its other columns cannot be
    // edited.
    for (int column = TypeColumn; column < DescriptionColumn; ++column)
        cells << readOnlyItem();
    auto *last = readOnlyItem();
    last->setEnabled(false);
    cells << last;
    if (parent)
        parent->appendRow(cells);
    else
        appendRow(cells);
    // The first cell is the one to return, since child rows hang from column 0.
    return cells.first();
}

void DeviceModel::onProjectChanged()
{
    // Open requests live in the state cells, so they are saved per device before the rows go. The
    // signals are cut as well: addDevice() connects again, and a leftover connection would run
    // each slot twice.
    for (auto it = m_nameItems.cbegin(); it != m_nameItems.cend(); ++it) {
        const QString requested = cell(it.value(), it.value()->row(), StateColumn)->data(RequestedStateRole).toString();
        if (!requested.isEmpty())
            m_keptRequests.insert(it.key(), requested);
        stopFollowingReserved(it.key());
        disconnect(it.key(), nullptr, this, nullptr);
    }
    // Both maps hold pointers to items that removeRows() deletes, so they are emptied first.
    m_bridges.clear();
    m_nameItems.clear();
    removeRows(0, rowCount());
    emit uncheckCheckAll();

    QStandardItem *stationary = appendGroup(nullptr, QStringLiteral("Stationary"));
    m_serverGroup = appendGroup(stationary, QStringLiteral("Server"));
    m_clientGroup = appendGroup(stationary, QStringLiteral("Client"));
    QStandardItem *mobile = appendGroup(nullptr, QStringLiteral("Mobile"));
    m_mobileGroup = appendGroup(mobile, QStringLiteral("Client"));

    if (Project *project = PageModel::project()) {
        for (DeviceRecord *record : project->devices())
            addDevice(qobject_cast<DeviceBridge *>(record));
    }
    // The keys are device pointers. Dropping them after one rebuild keeps an old request from
    // being applied to a later device at the same address in memory.
    m_keptRequests.clear();
}

void DeviceModel::addDevice(DeviceBridge *bridge)
{
    if (!bridge)
        return;
    const DeviceRecord::Role role = bridge->role();
    const QString mapped = bridge->mappedState();
    const bool connected = mapped == connectedText;

    auto *stateItem = new CheckBoxItem(mapped);
    stateItem->setCheckable(true);
    stateItem->setEditable(false);
    stateItem->setIcon(connected ? connectedIcon() : idleIcon());
    connect(stateItem, &CheckBoxItem::stateChanged, this, &DeviceModel::onCheckBoxStateChanged);
    // A row rebuilt while its device is in use (a project saved under a new name)
    // goes on from what was asked of it, so that it keeps the device.
    QString requested = m_keptRequests.value(bridge);
    // A device found connected without a saved request counts as asked for, so that a later state
    // change is judged against "Connected".
    if (requested.isEmpty() && connected)
        requested = connectedText;
    if (!requested.isEmpty())
        stateItem->setData(requested, RequestedStateRole);
    // A device still on its way is ticked too: state not yet "Connected", request "Connected", not
    // detached. If it has been detached in the meantime, the box stays empty.
    const bool ticked = connected || (requested == connectedText && !bridge->isDetached());
    // False is passed where the box only has to show a state. Calls that are meant to start or end
    // a connection pass true.
    if (ticked)
        stateItem->setCheckState(Qt::Checked, false);
    stateItem->setToolTip(ticked ? QStringLiteral("Disconnect Agent") : QStringLiteral("Connect Agent"));

    auto *typeItem = readOnlyItem(connected ? typeText(bridge) : QString());
    auto *nameItem = new QStandardItem(bridge->alias());

    auto *hostTypeItem = new QStandardItem;
    if (role == DeviceRecord::Stationary) {
        hostTypeItem->setText(QStringLiteral("N/A"));
        hostTypeItem->setEditable(false);
    } else {
        const QStringList choices = hostTypesForRole(role);
        // A profile that is among the choices is kept. Otherwise the first choice is shown and
        // also written to the device, so that cell and record agree.
        if (choices.contains(bridge->profile())) {
            hostTypeItem->setText(bridge->profile());
        } else if (!choices.isEmpty()) {
            hostTypeItem->setText(choices.first());
            bridge->setProfile(choices.first());
        }
    }

    // Missing values are filled in on the device itself, not just in the cell.
    if (bridge->address().isEmpty())
        bridge->setAddress(QStringLiteral("127.0.0.1"));
    if (bridge->service().isEmpty())
        bridge->setService(defaultService(role));
    QString address = bridge->address();
    if (bridge->service() != defaultService(role))
        address += QLatin1Char(':') + bridge->service();
    auto *addressItem = new QStandardItem(address);

    auto *descriptionItem = readOnlyItem(bridge->name());

    auto *serverItem = new QStandardItem;
    if (role == DeviceRecord::Stationary) {
        serverItem->setText(QStringLiteral("N/A"));
        serverItem->setEditable(false);
    } else {
        serverItem->setText(role == DeviceRecord::Ecosystem ? QStringLiteral("<Choose...>")
                                                            : DevicePairing::wifiScanOnly());
    }
    // A server already assigned to the device replaces the placeholder set above.
    if (DeviceRecord *server = bridge->associatedDevice())
        serverItem->setText(server->alias());

    QStandardItem *group = groupOf(role);
    group->appendRow({stateItem, typeItem, nameItem, addressItem, hostTypeItem, serverItem, descriptionItem});
    // Needs the row in place, because lockRow() finds the cells through the parent of the name
    // item. The device is not in m_bridges yet, so lockRow() cannot see its role. For locking this
    // makes no difference, but unlocking here would need the map filled first.
    if (!bridge->isDetached())
        lockRow(nameItem, true);

    connect(bridge, &DeviceRecord::changed, this, &DeviceModel::onDeviceChanged);
    connect(bridge, &DeviceBridge::statusChanged, this, &DeviceModel::onDeviceChanged);
    connect(bridge, &DeviceBridge::stateChanged, this, &DeviceModel::onDeviceStateChanged);
    // The slots connected above find the row through m_nameItems and ignore a device that is not
    // entered there.
    m_bridges.insert(nameItem, bridge);
    m_nameItems.insert(bridge, nameItem);
    emit deviceAdded(group->index());
}

QStandardItem *DeviceModel::groupOf(DeviceRecord::Role role) const
{
    switch (role) {
    case DeviceRecord::Stationary:
        return m_serverGroup;
    case DeviceRecord::Ecosystem:
        return m_clientGroup;
    default:
        return m_mobileGroup;
    }
}

void DeviceModel::removeDevice(QStandardItem *nameItem)
{
    DeviceBridge *bridge = bridgeOf(nameItem);
    if (!bridge)
        return;
    // Removing a connected device needs a confirmation, with Cancel as the default button. Nothing
    // has been changed up to this point.
    if (bridge->mappedState() == connectedText) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Sitrova"),
                        QStringLiteral("The agent is connected. Do you still want to remove it?"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Ok)
            return;
    }
    // The order protects the pointers: signals and map entries go first, then the row, which
    // deletes nameItem, and last the device. Signals sent while the device is destroyed no longer
    // reach this model.
    stopFollowingReserved(bridge);
    disconnect(bridge, nullptr, this, nullptr);
    m_bridges.remove(nameItem);
    m_nameItems.remove(bridge);
    nameItem->parent()->removeRow(nameItem->row());
    if (Project *project = PageModel::project())
        project->destroyDevice(bridge);
}

// Takes a cell from any column and goes to the name cell of the same row, which is the map key.
// Null, top-level items and group rows give nullptr, as they have no entry in m_bridges.
DeviceBridge *DeviceModel::bridgeOf(const QStandardItem *item) const
{
    if (!item)
        return nullptr;
    const QStandardItem *parent = item->parent();
    const QStandardItem *nameItem = parent ? parent->child(item->row(), NicknameColumn) : nullptr;
    return m_bridges.value(nameItem);
}

DeviceBridge *DeviceModel::bridgeOf(const QModelIndex &index) const
{
    return bridgeOf(itemFromIndex(index));
}

// Lists servers first, then stationary clients, then mobile clients, each in row order. devices()
// and devicesByRole() inherit this order.
QList<QStandardItem *> DeviceModel::deviceNameItems() const
{
    QList<QStandardItem *> items;
    for (QStandardItem *group : {m_serverGroup, m_clientGroup, m_mobileGroup}) {
        for (int row = 0; group && row < group->rowCount(); ++row)
            items << group->child(row, NicknameColumn);
    }
    return items;
}

QList<DeviceBridge *> DeviceModel::devices() const
{
    QList<DeviceBridge *> all;
    for (QStandardItem *nameItem : deviceNameItems()) {
        if (DeviceBridge *bridge = m_bridges.value(nameItem))
            all << bridge;
    }
    return all;
}

QList<DeviceBridge *> DeviceModel::devicesByRole(DeviceRecord::Role role) const
{
    QList<DeviceBridge *> found;
    for (DeviceBridge *bridge : devices()) {
        if (bridge->role() == role)
            found << bridge;
    }
    return found;
}

// ---- cells

QStandardItem *DeviceModel::cell(QStandardItem *nameItem, int row, int column) const
{
    if (!nameItem)
        return nullptr;
    QStandardItem *parent = nameItem->parent();
    // Top-level rows have no parent item, so their cells are fetched from the model itself.
    return parent ? parent->child(row, column) : item(row, column);
}

void DeviceModel::setEditable(QStandardItem *nameItem, int row, int column, bool enable)
{
    if (QStandardItem *target = cell(nameItem, row, column))
        target->setEditable(enable);
}

void DeviceModel::setEnableNickName(QStandardItem *nameItem, int row, bool enable)
{
    setEditable(nameItem, row, NicknameColumn, enable);
}

void DeviceModel::setEnableHostType(QStandardItem *nameItem, int row, bool enable)
{
    setEditable(nameItem, row, HostTypeColumn, enable);
}

void DeviceModel::setEnableAddress(QStandardItem *nameItem, int row, bool enable)
{
    setEditable(nameItem, row, AddressColumn, enable);
}

void DeviceModel::setEnableCheckBox(QStandardItem *nameItem, int row, bool enable)
{
    // Enables rather than makes editable: the state text is never edited, and it is the ticking
    // that has to be blocked.
    if (QStandardItem *target = cell(nameItem, row, StateColumn))
        target->setEnabled(enable);
}

void DeviceModel::setEnableFixedAgentEndpoint(QStandardItem *nameItem, int row, bool enable)
{
    setEditable(nameItem, row, ServerColumn, enable);
}

// Locking also disables the tick box. onDeviceStateChanged() turns just the box on again, so a
// connected row cannot be edited but can still be unticked.
void DeviceModel::lockRow(QStandardItem *nameItem, bool locked)
{
    const int row = nameItem->row();
    const bool stationary = bridgeOf(nameItem) && bridgeOf(nameItem)->role() == DeviceRecord::Stationary;
    setEnableNickName(nameItem, row, !locked);
    setEnableAddress(nameItem, row, !locked);
    // A stationary server has no host type or server to choose.
    setEnableHostType(nameItem, row, !locked && !stationary);
    setEnableFixedAgentEndpoint(nameItem, row, !locked && !stationary);
    setEnableCheckBox(nameItem, row, !locked);
}

// Client rows refer to their server by its name as text, and onCheckBoxStateChanged() looks the
// server up by that text. Cells still showing the old name must therefore follow a rename. The
// match is exact, including case.
void DeviceModel::fixedAgentNameChanged(const QString &oldName, const QString &newName)
{
    for (QStandardItem *group : {m_clientGroup, m_mobileGroup}) {
        for (int row = 0; group && row < group->rowCount(); ++row) {
            QStandardItem *server = group->child(row, ServerColumn);
            if (server && server->text() == oldName)
                server->setText(newName);
        }
    }
}

// ---- connecting

void DeviceModel::setChecked(QStandardItem *stateItem, bool checked)
{
    // The cast is unchecked, so only the state cell of a device row may be passed, never that of a
    // group row.
    static_cast<CheckBoxItem *>(stateItem)->setCheckState(checked ? Qt::Checked : Qt::Unchecked, false);
}

void DeviceModel::uncheckIfNoneTicked()
{
    for (QStandardItem *nameItem : deviceNameItems()) {
        if (cell(nameItem, nameItem->row(), StateColumn)->checkState() == Qt::Checked)
            return;
    }
    // Reached only when no device row is ticked, so a single ticked row keeps "check all" as it
    // is.
    emit uncheckCheckAll();
}

void DeviceModel::onCheckBoxStateChanged(int row, int state)
{
    // The box's own group holds the row; another group's row of the same number is
    // another device.
    auto *box = qobject_cast<CheckBoxItem *>(sender());
    // CheckBoxItem is both a QObject and a QStandardItem, and each has a parent(). The qualified
    // call picks the group item.
    QStandardItem *group = box ? box->QStandardItem::parent() : nullptr;
    QStandardItem *nameItem = group ? group->child(row, NicknameColumn) : nullptr;
    DeviceBridge *bridge = m_bridges.value(nameItem);
    if (!bridge)
        return;
    const bool ticked = state == Qt::Checked;
    // While an earlier request is under way the click is undone: a box just ticked is cleared, and
    // one just cleared is ticked again.
    if (bridge->isPending()) {
        setChecked(box, !ticked);
        return;
    }
    if (ticked) {
        // A client without a server takes the one named in its server cell. If the text names
        // none, as with a placeholder, the device stays unpaired and connectRefusal() judges it
        // that way.
        if (bridge->role() != DeviceRecord::Stationary && !bridge->associatedDevice()) {
            const QString serverText = cell(nameItem, row, ServerColumn)->text();
            if (DeviceBridge *server = DevicePairing::serverNamed(serverText, devicesByRole(DeviceRecord::Stationary)))
                bridge->setAssociatedDevice(server);
        }
        const QString refusal = DevicePairing::connectRefusal(DevicePairing::pairOf(bridge));
        // A refusal clears the box before the request is stored or the row locked, so the row
        // stays as it was.
        if (!refusal.isEmpty()) {
            setChecked(box, false);
            StrongError() << refusal;
            return;
        }
        box->setData(connectedText, RequestedStateRole);
        box->setToolTip(QStringLiteral("Disconnect Agent"));
    } else {
        box->setData(disconnectedText, RequestedStateRole);
        box->setToolTip(QStringLiteral("Connect Agent"));
        uncheckIfNoneTicked();
    }
    // Request and lock are set before the device is called. If reserve() or detach() reports a
    // change at once, onDeviceStateChanged() needs the new request, and a lock set afterwards
    // would undo its unlocking.
    lockRow(nameItem, true);
    if (ticked)
        bridge->reserve();
    else
        bridge->detach();
}

void DeviceModel::onDeviceStateChanged()
{
    auto *bridge = qobject_cast<DeviceBridge *>(sender());
    QStandardItem *nameItem = m_nameItems.value(bridge);
    if (!nameItem)
        return;
    const int row = nameItem->row();
    QStandardItem *stateItem = cell(nameItem, row, StateColumn);
    const QString mapped = bridge->mappedState();
    // The icon changes only together with the text, so a failure icon set further down stays until
    // the device reaches a different state.
    if (stateItem->text() != mapped) {
        stateItem->setText(mapped);
        stateItem->setIcon(mapped == connectedText ? connectedIcon() : idleIcon());
    }
    // On the way to a final state only text and icon follow, and the row stays locked.
    if (bridge->isPending())
        return;

    // The type is cleared for every outcome, and only a connected device gets it back.
    cell(nameItem, row, TypeColumn)->setText(QString());
    setEnableCheckBox(nameItem, row, true);
    const QString requested = stateItem->data(RequestedStateRole).toString();
    switch (DevicePairing::settled(requested, mapped)) {
    case DevicePairing::Outcome::Connected: {
        cell(nameItem, row, TypeColumn)->setText(typeText(bridge));
        // The device is connected already, so the box is set without asking for another
        // connection.
        if (stateItem->checkState() != Qt::Checked)
            setChecked(stateItem, true);
        // A questionable pairing is only reported and the connection stays up, unlike a refusal
        // before connecting.
        const QString warning = DevicePairing::pairingWarning(DevicePairing::pairOf(bridge));
        if (!warning.isEmpty())
            Warning() << warning;
        break;
    }
    case DevicePairing::Outcome::Disconnected:
        if (stateItem->checkState() == Qt::Checked)
            setChecked(stateItem, false);
        // Disconnected as asked: the record takes edits again.
        if (bridge->isDetached())
            lockRow(nameItem, false);
        break;
    case DevicePairing::Outcome::Failed:
        // A server that failed must no longer trigger the clients waiting for it.
        if (bridge->role() == DeviceRecord::Stationary)
            stopFollowingReserved(bridge);
        // Replaces the idle icon set above, so that a failure looks different from a plain
        // disconnect.
        stateItem->setIcon(failedIcon());
        lockRow(nameItem, false);
        // The box is cleared before detach(). If detach() reports another change at once, the
        // nested call finds no tick and does not detach again.
        if (stateItem->checkState() == Qt::Checked) {
            setChecked(stateItem, false);
            uncheckIfNoneTicked();
            if (!bridge->isDetached())
                bridge->detach();
        }
        break;
    }
}

// Only the description is refreshed here. Changes to the other properties of a device do not show
// in its row through this slot.
void DeviceModel::onDeviceChanged()
{
    auto *bridge = qobject_cast<DeviceBridge *>(sender());
    QStandardItem *nameItem = m_nameItems.value(bridge);
    if (!nameItem)
        return;
    QStandardItem *description = cell(nameItem, nameItem->row(), DescriptionColumn);
    if (description->text() != bridge->name())
        description->setText(bridge->name());
}

// ---- "Connect All"

void DeviceModel::followReserved(DeviceBridge *bridge)
{
    // An older connection is dropped first. insert() would otherwise overwrite its handle and
    // leave it alive, and onDeviceReserved() would run twice.
    stopFollowingReserved(bridge);
    m_reservedConnections.insert(bridge, connect(bridge, &DeviceBridge::reserved, this, &DeviceModel::onDeviceReserved));
}

void DeviceModel::stopFollowingReserved(DeviceBridge *bridge)
{
    // take() removes the entry and returns an empty handle if there is none. Disconnecting that
    // does nothing, so this may be called for any device.
    disconnect(m_reservedConnections.take(bridge));
}

void DeviceModel::connectStationaryDevices()
{
    for (DeviceBridge *server : devicesByRole(DeviceRecord::Stationary)) {
        QStandardItem *nameItem = m_nameItems.value(server);
        auto *box = static_cast<CheckBoxItem *>(cell(nameItem, nameItem->row(), StateColumn));
        // Servers already ticked are skipped and not followed, so the clients wait for one that is
        // newly ticked here.
        if (box->checkState() == Qt::Checked)
            continue;
        // Following starts before the tick, because the tick leads to reserve() and the signal
        // could come at once.
        followReserved(server);
        box->setCheckState(Qt::Checked, true);
    }
}

void DeviceModel::onDeviceReserved()
{
    // Each server is heard once per round. Its signal goes through the clients again, so one that
    // could not follow an earlier server gets another chance, while ticked ones are left alone.
    stopFollowingReserved(qobject_cast<DeviceBridge *>(sender()));
    for (DeviceRecord::Role role : {DeviceRecord::Ecosystem, DeviceRecord::Survey}) {
        for (DeviceBridge *client : devicesByRole(role)) {
            QStandardItem *nameItem = m_nameItems.value(client);
            auto *box = static_cast<CheckBoxItem *>(cell(nameItem, nameItem->row(), StateColumn));
            if (box->checkState() != Qt::Checked && DevicePairing::followsServers(DevicePairing::pairOf(client)))
                box->setCheckState(Qt::Checked, true);
        }
    }
}

void DeviceModel::uncheckAll()
{
    for (DeviceBridge *bridge : devices()) {
        // Stops first, so that a server reserved late does not tick the clients again.
        stopFollowingReserved(bridge);
        QStandardItem *nameItem = m_nameItems.value(bridge);
        auto *box = static_cast<CheckBoxItem *>(cell(nameItem, nameItem->row(), StateColumn));
        // True makes this act like a click, so onCheckBoxStateChanged() detaches the device. One
        // that is still pending gets its tick back there and goes on.
        if (box->checkState() == Qt::Checked)
            box->setCheckState(Qt::Unchecked, true);
    }
}

#pragma once

#include "document/devicerecord.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QStandardItemModel>

class DeviceBridge;

// The rows of the Agents & Devices page: one per device record of the project,
// under the groups "Stationary" (children "Server" and "Client") and "Mobile" (child
// "Client"). A row's check box connects its device (reserving it) and disconnects it;
// while a request runs the row is locked, and when the device settles the row shows
// success or, in red, failure. Rebuilt on every project change.
class DeviceModel : public QStandardItemModel
{
    Q_OBJECT
public:
    enum Column { StateColumn, TypeColumn, NicknameColumn, AddressColumn, HostTypeColumn, ServerColumn,
                  DescriptionColumn, ColumnCount };
    // Column 0's data under this role: the state asked for ("Connected",
    // "Disconnected"), empty before the first tick or untick.
    static constexpr int RequestedStateRole = Qt::UserRole + 1;

    explicit DeviceModel(QObject *parent = nullptr);

    static QIcon idleIcon();
    static QIcon connectedIcon();
    static QIcon failedIcon();
    // "5000" for a test device's console, "18100" for an agent.
    static QString defaultService(DeviceRecord::Role role);
    // What a device row shows as its type while connected.
    static QString typeText(DeviceBridge *bridge);

    void addDevice(DeviceBridge *bridge);
    // Asks first when the device is connected; the record goes back to the project.
    void removeDevice(QStandardItem *nameItem);
    // The record of the cell's row; none for a group row.
    DeviceBridge *bridgeOf(const QStandardItem *item) const;
    DeviceBridge *bridgeOf(const QModelIndex &index) const;
    QList<DeviceBridge *> devices() const;
    QList<DeviceBridge *> devicesByRole(DeviceRecord::Role role) const;
    QStringList hostTypesForRole(DeviceRecord::Role role) const;
    // The Nickname cell of the record's row, or none.
    QStandardItem *nameItemOf(DeviceBridge *bridge) const { return m_nameItems.value(bridge); }

    QStandardItem *stationaryServerGroup() const { return m_serverGroup; }
    QStandardItem *stationaryClientGroup() const { return m_clientGroup; }
    QStandardItem *mobileClientGroup() const { return m_mobileGroup; }

    // "Connect All": stationary servers first; their clients follow as they connect.
    void connectStationaryDevices();
    void uncheckAll();

signals:
    void uncheckCheckAll();
    void deviceAdded(const QModelIndex &index);

public slots:
    void setEnableNickName(QStandardItem *nameItem, int row, bool enable);
    void setEnableHostType(QStandardItem *nameItem, int row, bool enable);
    void setEnableAddress(QStandardItem *nameItem, int row, bool enable);
    void setEnableCheckBox(QStandardItem *nameItem, int row, bool enable);
    void setEnableFixedAgentEndpoint(QStandardItem *nameItem, int row, bool enable);
    void fixedAgentNameChanged(const QString &oldName, const QString &newName);

protected slots:
    void onProjectChanged();
    void onDeviceStateChanged();
    void onDeviceChanged();
    void onDeviceReserved();
    void onCheckBoxStateChanged(int row, int state);

private:
    QStandardItem *cell(QStandardItem *nameItem, int row, int column) const;
    void setEditable(QStandardItem *nameItem, int row, int column, bool enable);
    QStandardItem *groupOf(DeviceRecord::Role role) const;
    QStandardItem *appendGroup(QStandardItem *parent, const QString &label);
    // Columns 2 to 5 editable or not, the check box enabled or not.
    void lockRow(QStandardItem *nameItem, bool locked);
    void setChecked(QStandardItem *stateItem, bool checked);
    void uncheckIfNoneTicked();
    void followReserved(DeviceBridge *bridge);
    void stopFollowingReserved(DeviceBridge *bridge);
    QList<QStandardItem *> deviceNameItems() const;

    QStandardItem *m_serverGroup = nullptr;
    QStandardItem *m_clientGroup = nullptr;
    QStandardItem *m_mobileGroup = nullptr;
    QHash<const QStandardItem *, QPointer<DeviceBridge>> m_bridges;
    QHash<DeviceBridge *, QStandardItem *> m_nameItems;
    QHash<DeviceBridge *, QMetaObject::Connection> m_reservedConnections;
    // What rows asked of their devices, carried over a rebuild.
    QHash<DeviceBridge *, QString> m_keptRequests;
};

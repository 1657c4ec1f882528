#pragma once

#include "itemeditors/svtreeview.h"

class ComboBoxDelegate;
class DeviceBridge;
class DeviceModel;
class ListDelegate;
class QCheckBox;

// The tree of the Agents & Devices page: cell editors for nickname, address, host
// type and stationary server that write to the device records, the "Connect All" box
// in the header, and a header layout kept between runs.
class DeviceTreeView : public SvTreeView
{
    Q_OBJECT
public:
    explicit DeviceTreeView(DeviceModel *model, QWidget *parent = nullptr);
    ~DeviceTreeView() override;

    DeviceModel *deviceModel() const { return m_model; }
    DeviceBridge *bridgeAt(const QModelIndex &index) const;
    // True when some row names the record as its stationary server.
    bool isUsedAsServer(DeviceBridge *bridge) const;
    // Removes the current row through the model.
    void removeSelected();

signals:
    void duplicateDeviceName(const QString &name);

public slots:
    void stationaryDeviceNameChanged(const QString &oldName, const QString &newName);

protected slots:
    void onDeviceAdded(const QModelIndex &index);
    void onNameChanged(const QString &name);
    void onHostTypeChanged(const QString &type);
    void onAddressChanged(const QString &address);
    void onFixedEndpointChanged(const QString &endpoint);
    void onProjectChanged();
    void handleClicked(const QModelIndex &index);
    void onConnectAll(int state);
    void uncheckCheckAll();

private:
    DeviceBridge *currentBridge() const;
    // Sets a cell of the current row once the open editor has committed.
    void setCurrentCell(int column, const QString &text);

    DeviceModel *m_model;
    ListDelegate *m_hostTypes;
    ComboBoxDelegate *m_servers;
    QCheckBox *m_checkAll;
};

#pragma once

#include "agentproto/endptarxentry.h"
#include "pagekit/modewindow.h"

class AddDeviceDialog;
class DeviceModel;
class DeviceTreeView;

// The Agents & Devices page: the project's agents and test devices in a tree, a dock
// with "Add Device" and "Remove Device", and the import of agents registered at a
// reservation & relay server. Devices are created within a limit per kind.
class DeviceWindow : public ModeWindow
{
    Q_OBJECT
public:
    DeviceWindow();

    DeviceTreeView *view() const { return m_view; }
    DeviceModel *model() const { return m_model; }
    AddDeviceDialog *dialog() const { return m_dialog; }

public slots:
    void onDuplicateDeviceName(const QString &name);
    void addStationaryAgents(const EndptArxEntryValues &list);
    void addSurveyAgents(const EndptArxEntryValues &list);
    void addSitrovaWifis(const EndptArxEntryValues &list);
    void addAgent(const QString &type, const QString &nickname, const QString &address, const QString &port,
                  const QString &hostType, const QString &fixedEndpoint);

private slots:
    void addAgent();
    void deleteAgent();

private:
    void addEndpoints(const QString &type, const EndptArxEntryValues &list);

    AddDeviceDialog *m_dialog;
    DeviceModel *m_model;
    DeviceTreeView *m_view;
};

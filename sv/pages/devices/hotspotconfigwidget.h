#pragma once

#include "agentproto/endptarxentry.h"

#include <QWidget>

class HotspotDeviceModel;
class HotspotDeviceView;
class QLineEdit;
class QPushButton;

// The reservation & relay server page of the Advanced page: connects to the server
// through the model root's RepoBridge, lists the endpoints registered there, and
// exports the chosen ones to the Agents & Devices page. The server's address is kept
// in the project's first configuration and handed to the agent launcher, so that the
// local agent registers at the same server.
class HotspotConfigWidget : public QWidget
{
    Q_OBJECT
public:
    // The server host taken when the address gives none.
    static const QString defaultServerHost;

    explicit HotspotConfigWidget(QWidget *parent = nullptr);

    HotspotDeviceModel *model() const { return m_model; }
    bool isConnected() const { return m_connected; }

signals:
    void attach(const QString &serverPort, const QString &serverAddr);
    void detach();
    void createFixedDeviceFromEndpt(EndptArxEntryValues list);
    void createMobileDeviceFromEndpt(EndptArxEntryValues list);
    void createEcosystemDeviceFromEndpt(EndptArxEntryValues list);

private slots:
    void onConnect();
    void onDetached();
    void onRefresh();
    void onServerIpChanged();
    void onRepositoryUpdated(EndptArxEntryHash hash);
    void onRepositoryError(QString errorStr);
    void onProjectChanged();
    void onExportDevices();

private:
    // Sends attach for the field's server; false, with a notice, when it gives none.
    void connectToServer();
    EndptArxEntryHash listable(const EndptArxEntryHash &hash) const;
    void setControlsEnabled(bool enabled);
    void showDisconnected();
    // Restarts the agent launcher when the stored server differs from the last one
    // handed over.
    void handToLauncher(const QString &addrPort);

    QLineEdit *m_server;
    QPushButton *m_connect;
    QPushButton *m_refresh;
    QPushButton *m_export;
    HotspotDeviceModel *m_model;
    HotspotDeviceView *m_view;
    bool m_connected = false;
    // An answer is awaited.
    bool m_requesting = false;
    QString m_refusedText;
    QString m_handedServer;
};

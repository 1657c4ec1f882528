#pragma once

#include "clienttask.h"

#include "document/measurement.h"

class QTimer;

// Waits until a survey client is connected at the IP level, optionally after asking
// its agent to connect it to its network again, and records the BSSID it uses and
// its signal strength. After the agent's acknowledgement it polls the interface every
// 2000 ms and gives up after about 30 polls.
class Connector : public ClientTask
{
    Q_OBJECT
public:
    static constexpr int MaxAttempts = 31;

    explicit Connector(QObject *parent = nullptr);

    bool reconnect() const { return m_reconnect; }
    void setReconnect(bool reconnect) { m_reconnect = reconnect; }
    // The time between two polls (tests shorten it).
    void setPollInterval(int ms);

signals:
    void addMeasurement(const Measurement &measurement);

protected:
    void onReset() override;
    void onExecute() override;
    void onClientLost() override;

private slots:
    void onIfInfoFinished();
    void onClientError();
    void onClientTimeout();
    void onConnectFinished();
    void sendIfInfo();

private:
    void pollAgain();
    void finish(const QString &failure, void (Connector::*end)());
    Measurement measurement(const QString &metric, const Quantity &quantity) const;

    bool m_reconnect = true;
    int m_attempts = 0;
    QString m_lastSsid;
    QTimer *m_timer;
};

/*
 * Brings a client to an IP connection by alternating timer and answer: the single-shot timer
 * requests the interface state, and the client's signals then either end the task or count an
 * attempt and start the timer again. The handlers share m_attempts, which is 0 while a connect
 * request is unanswered. A success emits its measurements before the task is set complete.
 */
#include "connector.h"

#include "engine/client.h"

#include "base/metricnames.h"
#include "base/notice.h"

#include <QTimer>

Connector::Connector(QObject *parent) : ClientTask(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(2000);
    connect(m_timer, &QTimer::timeout, this, &Connector::sendIfInfo);
}

void Connector::setPollInterval(int ms)
{
    m_timer->setInterval(ms);
}

void Connector::onReset()
{
    m_attempts = 0;
}

void Connector::onExecute()
{
    m_attempts = 0;
    Client *live = client();
    if (!live) {
        failWithoutClient(QStringLiteral("Failed to connect to a mobile agent - no response from Agent"));
        return;
    }
    listen(live, &Client::connectSent, &Connector::onConnectFinished);
    listen(live, qOverload<const AmbClient &>(&Client::updated), &Connector::onIfInfoFinished);
    listen(live, &Client::error, &Connector::onClientError);
    listen(live, &Client::timeout, &Connector::onClientTimeout);
    if (m_reconnect) {
        live->connectToSsid(live->ssid());
    } else {
        // No acknowledgement will come here, so the count starts at 1 and an error is treated as a
        // failed poll, not as a failed connect request.
        m_attempts = 1;
        m_timer->start();
    }
}

void Connector::onConnectFinished()
{
    ++m_attempts;
    m_timer->start();
}

void Connector::sendIfInfo()
{
    if (Client *live = client())
        live->ifInfo();
}

void Connector::pollAgain()
{
    ++m_attempts;
    m_timer->start();
}

void Connector::finish(const QString &failure, void (Connector::*end)())
{
    // Timer and connections go before the state changes, so that a late answer cannot reach the
    // handlers of an ended task.
    m_timer->stop();
    stopListening();
    ::Error() << failure;
    (this->*end)();
}

Measurement Connector::measurement(const QString &metric, const Quantity &quantity) const
{
    Measurement m;
    m.setCycle(index());
    m.setMetric(metric);
    m.setPrimaryClient(clientName());
    m.setQuantity(quantity);
    return m;
}

void Connector::onIfInfoFinished()
{
    Client *live = client();
    if (!live)
        return;
    // With one answer per poll, the first is judged at count 1 and the thirty-first at 31, where
    // 31 < 31 fails and the task ends: about 62 seconds at 2000 ms, plus answer times.
    if (live->l3Status() != AmbClient::Connected) {
        if (m_attempts < MaxAttempts)
            pollAgain();
        else
            finish(QStringLiteral("Failed to connect to %1, Daskel responded with an error -- %2")
                       .arg(live->ssid(), clientName()),
                   &Connector::setError);
        return;
    }
    m_timer->stop();
    stopListening();
    const QString bssid = live->bssid();
    const QString ssid = live->ssid();
    Measurement used = measurement(MetricName::UsedBssid, Quantity());
    used.setUsedBssid(bssid);
    emit addMeasurement(used);
    Measurement strength = measurement(MetricName::SignalStrength, Quantity(live->rssi(), Quantity::RSSI));
    strength.setBssid(bssid);
    strength.setUsedBssid(bssid);
    emit addMeasurement(strength);
    // m_lastSsid is not cleared by a reset, so it compares with the previous successful run. A
    // different network only causes a warning; the task still completes.
    if (m_lastSsid.isEmpty() || m_lastSsid == ssid)
        Info() << "Connected to " << ssid << " [" << bssid << "] -- " << clientName();
    else
        ::Warning() << "Warning: " << clientName() << " is connected to a different network: " << ssid << " ["
                    << bssid << "] -- " << " previous network: " << m_lastSsid;
    m_lastSsid = ssid;
    setComplete();
}

// Before any acknowledgement an error means the connect request itself failed.
void Connector::onClientError()
{
    if (m_attempts >= 1 && m_attempts < MaxAttempts)
        pollAgain();
    else
        finish(QStringLiteral("Failed to connect to %1, Daskel responded with an error -- %2")
                   .arg(clientSsid(), clientName()),
               &Connector::setError);
}

void Connector::onClientTimeout()
{
    // Unlike an error, a timeout at count 0 also leads on to polling.
    if (m_attempts < MaxAttempts)
        pollAgain();
    else
        finish(QStringLiteral("Failed to connect to %1, no response from Daskel -- %2").arg(clientSsid(), clientName()),
               &Connector::setTimeout);
}

void Connector::onClientLost()
{
    // ClientTask::clientLost has already dropped the connections, so only the timer is left to
    // stop.
    m_timer->stop();
    failWithoutClient(QStringLiteral("Failed to connect to a mobile agent - no response from Agent"));
}

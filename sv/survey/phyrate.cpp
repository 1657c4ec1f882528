/*
 * Asks a client's agent for its interface data and emits the link speed as a bit rate. onExecute
 * subscribes and sends the query; the answer, error, timeout or lost-client handler then closes
 * the task. When a query under way fails, a measurement without a value is still emitted before
 * the task ends.
 */
#include "phyrate.h"

#include "engine/client.h"

#include "base/metricnames.h"
#include "base/notice.h"

PhyRate::PhyRate(QObject *parent) : ClientTask(parent)
{
}

void PhyRate::onExecute()
{
    Client *live = client();
    if (!live) {
        failWithoutClient(QStringLiteral("Failed to query PHY rate from a mobile agent - no response from Agent"));
        return;
    }
    // The handlers are attached before the query goes out, so an early answer cannot be missed.
    listen(live, qOverload<const AmbClient &>(&Client::updated), &PhyRate::onIfInfoFinished);
    listen(live, &Client::error, &PhyRate::onClientError);
    listen(live, &Client::timeout, &PhyRate::onClientTimeout);
    live->ifInfo();
}

void PhyRate::emitRate(const Quantity &quantity)
{
    Measurement m;
    m.setCycle(index());
    m.setMetric(MetricName::PhyRate);
    m.setPrimaryClient(clientName());
    if (Client *live = client())
        m.setUsedBssid(live->bssid());
    m.setQuantity(quantity);
    emit addMeasurement(m);
}

// The agent gives the link speed in kbit/s.
void PhyRate::onIfInfoFinished()
{
    stopListening();
    Client *live = client();
    // 54000 kbit/s becomes 54000000 bit/s; the conversion to qreal comes before the
    // multiplication, so a large speed cannot overflow an integer.
    emitRate(Quantity(qreal(live ? live->linkSpeed() : 0u) * 1000, Quantity::BitsPerSecond));
    setComplete();
}

void PhyRate::fail(const QString &failure, void (PhyRate::*end)())
{
    // Comes first, so a late answer cannot add a second measurement.
    stopListening();
    emitRate(Quantity(Quantity::BitsPerSecond));
    ::Error() << failure;
    (this->*end)();
}

void PhyRate::onClientError()
{
    fail(QStringLiteral("Failed to query PHY rate from %1, Daskel responded with an error -- %2")
             .arg(clientSsid(), clientName()),
         &PhyRate::setError);
}

void PhyRate::onClientTimeout()
{
    fail(QStringLiteral("Failed to query PHY rate from %1, no response from Daskel -- %2").arg(clientSsid(), clientName()),
         &PhyRate::setTimeout);
}

void PhyRate::onClientLost()
{
    emitRate(Quantity(Quantity::BitsPerSecond));
    failWithoutClient(QStringLiteral("Failed to query PHY rate from a mobile agent - no response from Agent"));
}

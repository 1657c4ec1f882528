/*
 * Works out a signal-to-noise ratio from two sources: the signal level held by the client and a
 * noise level read from the driver. onExecute looks the adapter up in a small table; on a match it
 * sends the query and waits for an answer, error or timeout, otherwise the task completes with no
 * measurement. When a query under way fails, a measurement without a value is still emitted.
 */
#include "snrinfo.h"

#include "engine/client.h"

#include "base/metricnames.h"
#include "base/notice.h"

#include <QtEndian>

SnrInfo::SnrInfo(QObject *parent) : ClientTask(parent)
{
    m_adapterOids.insert(QStringLiteral("Linksys Dual Band Wireless-N Notebook Adapter"), 0xFFE414A7u);
}

void SnrInfo::onExecute()
{
    Client *live = client();
    if (!live) {
        failWithoutClient(QStringLiteral("Failed to query SNR from a mobile agent - no response from Agent"));
        return;
    }
    const QString adapter = live->name();
    for (auto it = m_adapterOids.cbegin(); it != m_adapterOids.cend(); ++it) {
        // The key need only be a part of the name, so an interface name with a number added still
        // matches. The hash has no fixed order, so keys should not overlap: the first match is
        // used.
        if (!adapter.contains(it.key()))
            continue;
        listen(live, qOverload<const QByteArray &>(&Client::updated), &SnrInfo::onOidInfoFinished);
        listen(live, &Client::error, &SnrInfo::onClientError);
        listen(live, &Client::timeout, &SnrInfo::onClientTimeout);
        live->oidInfo(it.value());
        return;
    }
    // An adapter that cannot report its noise level.
    setComplete();
}

void SnrInfo::emitSnr(const Quantity &quantity)
{
    Measurement m;
    m.setCycle(index());
    m.setMetric(MetricName::Snr);
    m.setPrimaryClient(clientName());
    m.setQuantity(quantity);
    emit addMeasurement(m);
}

void SnrInfo::onOidInfoFinished()
{
    stopListening();
    Client *live = client();
    const QByteArray value = live ? live->oidValue() : QByteArray();
    // The answer is raw bytes in little-endian order, and the size check keeps the read inside
    // them. With signal -50 and noise -90 the ratio is -50 + 90 = 40.
    const qint32 noise = value.size() >= 4 ? qFromLittleEndian<qint32>(value.constData()) : 0;
    emitSnr(Quantity(qreal(live ? live->rssi() : 0) - noise, Quantity::CCI));
    setComplete();
}

void SnrInfo::fail(const QString &failure, void (SnrInfo::*end)())
{
    // Done before the emit, so that a late answer cannot add a second value.
    stopListening();
    emitSnr(Quantity(Quantity::CCI));
    ::Error() << failure;
    (this->*end)();
}

void SnrInfo::onClientError()
{
    fail(QStringLiteral("Failed to query SNR from %1, Daskel responded with an error -- %2").arg(clientSsid(), clientName()),
         &SnrInfo::setError);
}

void SnrInfo::onClientTimeout()
{
    fail(QStringLiteral("Failed to query SNR from %1, no response from Daskel -- %2").arg(clientSsid(), clientName()),
         &SnrInfo::setTimeout);
}

void SnrInfo::onClientLost()
{
    emitSnr(Quantity(Quantity::CCI));
    failWithoutClient(QStringLiteral("Failed to query SNR from a mobile agent - no response from Agent"));
}

/*
 * Runs a local SOCKS server that gives each accepted client its own PageRelayConnection and adds
 * up the bytes they relay. Each piece is reported to count, which closes all connections once the
 * load's total passes its limit. startLoad resets that total and must come before each new load.
 */
#include "devicepagerelay.h"

#include "base/trace.h"

#include <QRandomGenerator>
#include <QTcpSocket>

static int traceLevel = 1;

DevicePageRelay::DevicePageRelay(QObject *parent) : QObject(parent), m_server(this)
{
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    // Four 32-bit numbers make 16 bytes, written as 32 hex digits.
    m_password = QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
    connect(&m_server, &QTcpServer::newConnection, this, &DevicePageRelay::accept);
    if (!m_server.listen(QHostAddress::LocalHost)) {
        SV_TRACE_WARNING << "device relay: cannot listen:" << m_server.errorString();
    }
}

QNetworkProxy DevicePageRelay::proxy() const
{
    return QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), port(), QStringLiteral("sitrova"),
                         QString::fromLatin1(m_password));
}

void DevicePageRelay::startLoad()
{
    m_loadBytes = 0;
}

void DevicePageRelay::closeAll()
{
    // close() deletes later, so the list stays valid during the loop.
    for (PageRelayConnection *connection : findChildren<PageRelayConnection *>(QString(), Qt::FindDirectChildrenOnly))
        connection->close();
}

void DevicePageRelay::accept()
{
    // One signal may stand for several waiting clients.
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        auto *connection = new PageRelayConnection(client, m_password, m_answerLimits, this);
        connect(connection, &PageRelayConnection::relayed, this, &DevicePageRelay::count);
        connect(connection, &PageRelayConnection::cut, this, &DevicePageRelay::answerCut);
    }
}

void DevicePageRelay::count(qint64 bytes)
{
    // The signal is sent only on crossing: with a limit of 100, 90 then 20 bytes signal at 110,
    // and 5 more only close again.
    const bool wasWithin = m_loadBytes <= m_loadByteLimit;
    m_loadBytes += bytes;
    if (m_loadBytes <= m_loadByteLimit)
        return;
    // Until the next load begins, whatever else it fetches is cut too.
    closeAll();
    if (wasWithin) {
        SV_TRACE_DEBUG << "device relay: the load passed" << m_loadByteLimit << "bytes: cut";
        emit loadLimitReached();
    }
}

#include "devicepagerelay.h"

#include "base/trace.h"

#include <QTcpSocket>

static int traceLevel = 1;

DevicePageRelay::DevicePageRelay(QObject *parent) : QObject(parent), m_server(this)
{
    connect(&m_server, &QTcpServer::newConnection, this, &DevicePageRelay::accept);
    if (!m_server.listen(QHostAddress::LocalHost)) {
        SV_TRACE_WARNING << "device relay: cannot listen:" << m_server.errorString();
    }
}

void DevicePageRelay::startLoad()
{
    m_loadBytes = 0;
}

void DevicePageRelay::closeAll()
{
    for (PageRelayConnection *connection : findChildren<PageRelayConnection *>(QString(), Qt::FindDirectChildrenOnly))
        connection->close();
}

void DevicePageRelay::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        auto *connection = new PageRelayConnection(client, m_answerLimits, this);
        connect(connection, &PageRelayConnection::relayed, this, &DevicePageRelay::count);
        connect(connection, &PageRelayConnection::cut, this, &DevicePageRelay::answerCut);
    }
}

void DevicePageRelay::count(qint64 bytes)
{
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

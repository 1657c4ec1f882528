#include "boundednetworkaccess.h"

#include "base/trace.h"

#include <QNetworkReply>

static int traceLevel = 1;

QNetworkReply *BoundedNetworkAccess::createRequest(Operation op, const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    // The network thread then reads no further ahead of the reader than the limit.
    reply->setReadBufferSize(m_byteLimit);
    auto check = [this, reply](qint64 received) {
        if (received < m_byteLimit || !reply->isRunning())
            return;
        SV_TRACE_DEBUG << "answer of" << reply->url().toString(QUrl::RemoveUserInfo) << "passed" << m_byteLimit
                       << "bytes: aborted";
        reply->abort();
    };
    // The progress counts what has been read too, but comes at most every 300 ms; what
    // is held unread (at most the limit: reaching it is enough) is checked at every arrival.
    connect(reply, &QNetworkReply::downloadProgress, reply, [check](qint64 received, qint64) { check(received); });
    connect(reply, &QIODevice::readyRead, reply, [check, reply] { check(reply->bytesAvailable()); });
    return reply;
}

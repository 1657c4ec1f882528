/*
 * Sends every request through an owned relay, set as the proxy, and asks for one connection per
 * request.
 */
#include "boundednetworkaccess.h"
#include "devicepagerelay.h"

#include <QNetworkProxy>
#include <QNetworkRequest>

BoundedNetworkAccess::BoundedNetworkAccess(QObject *parent)
    : QNetworkAccessManager(parent), m_relay(new DevicePageRelay(this))
{
    // The relay starts listening in its constructor, so its port is already known here.
    setProxy(m_relay->proxy());
}

QNetworkReply *BoundedNetworkAccess::createRequest(Operation op, const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    QNetworkRequest closing(request);
    closing.setRawHeader("Connection", "close");
    return QNetworkAccessManager::createRequest(op, closing, outgoingData);
}

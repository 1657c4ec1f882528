#pragma once

#include <QNetworkAccessManager>

class DevicePageRelay;

// The network access of the device pages: every connection goes through a relay that
// bounds what the devices send (see DevicePageRelay), one answer per connection, so that the
// relay sees where each answer's header begins.
class BoundedNetworkAccess : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit BoundedNetworkAccess(QObject *parent = nullptr);

    DevicePageRelay *relay() const { return m_relay; }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    DevicePageRelay *m_relay;
};

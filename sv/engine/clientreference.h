#pragma once

#include "agentproto/ambclient.h"
#include "client.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

// The survey plan's stable handle on one agent interface. A Device re-creates its
// Client objects when it resyncs; the reference follows the interface to the new
// object when all of index, type, MAC address and IP address match, and remembers
// the interface's display name while no Client is bound.
class ClientReference : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Client *client READ client)
    Q_PROPERTY(QString name READ name)

public:
    explicit ClientReference(QObject *parent = nullptr);

    Client *client() const { return m_client; }
    QString name() const { return m_name; }
    quint32 index() const { return m_index; }
    AmbClient::Type type() const { return m_type; }
    QString macAddress() const { return m_macAddress; }
    QHostAddress ipAddress() const { return m_ipAddress; }

    // Binds the interface and copies what identifies it; `client` must not be null.
    void setClient(Client *client);

signals:
    // The bound Client was deleted; a task waiting on it must not wait for ever.
    void clientLost();

public slots:
    void matchClient(Client *client);

private slots:
    void onClientDestroyed();

private:
    QPointer<Client> m_client;
    QString m_name;
    quint32 m_index = 10000;
    AmbClient::Type m_type = AmbClient::Unknown;
    QString m_macAddress;
    QHostAddress m_ipAddress{QStringLiteral("255.255.255.255")};
};

#pragma once

#include "agentproto/command.h"
#include "engine/clientreference.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>

class Client;

// A measurement task of one survey client, bound through a ClientReference. It
// listens to its client's signals only while it waits for an answer, and ends
// through onClientLost when the client object is deleted under it.
class ClientTask : public Command
{
    Q_OBJECT
public:
    explicit ClientTask(QObject *parent = nullptr);

    ClientReference *clientReference() const { return m_reference; }
    void setClientReference(ClientReference *reference);

protected:
    // The bound live client, or null.
    Client *client() const;
    // The live client's display name, else the name the reference remembers.
    QString clientName() const;
    // The client's SSID, empty without a live client.
    QString clientSsid() const;
    // Error notice of the text followed by " - " and the remembered name (when
    // there is one), status "no client", state Error.
    void failWithoutClient(const QString &text);

    template <typename Signal, typename Slot>
    void listen(Client *client, Signal signal, Slot slot)
    {
        m_connections << connect(client, signal, static_cast<typename QtPrivate::FunctionPointer<Slot>::Object *>(this), slot);
    }
    void stopListening();

    // The client went away while the task was Active.
    virtual void onClientLost() = 0;

private slots:
    void clientLost();

private:
    QPointer<ClientReference> m_reference;
    QList<QMetaObject::Connection> m_connections;
};

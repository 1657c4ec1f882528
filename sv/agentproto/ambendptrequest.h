#pragma once

#include "ambrequest.h"

#include <QHostAddress>

class QDataStream;

// What the register and unregister requests of the reservation & relay
// server say about the endpoint: its tag, its type and its private pair.
class AmbEndptRequest : public AmbRequest
{
    Q_OBJECT
    Q_PROPERTY(QString bindingTag READ bindingTag WRITE setBindingTag)
    Q_PROPERTY(quint32 endptType READ endptType WRITE setEndptType)
    Q_PROPERTY(QHostAddress privateAddress READ privateAddress WRITE setPrivateAddress)
    Q_PROPERTY(quint32 privatePort READ privatePort WRITE setPrivatePort)

public:
    explicit AmbEndptRequest(QObject *parent = nullptr);

    QString bindingTag() const { return m_bindingTag; }
    // An empty tag brings back the default tag.
    void setBindingTag(const QString &tag);
    // Kept for callers; the wire always carries type 0, this program's type.
    quint32 endptType() const { return m_endptType; }
    void setEndptType(quint32 type) { m_endptType = type; }
    QHostAddress privateAddress() const { return m_privateAddress; }
    void setPrivateAddress(const QHostAddress &address) { m_privateAddress = address; }
    quint32 privatePort() const { return m_privatePort; }
    void setPrivatePort(quint32 port) { m_privatePort = port; }

    // "<host>:<user>", the user from USERNAME, else LOGNAME, else "nobody".
    static QString defaultBindingTag();

protected:
    // Type 0, private count 1, the private pair and seven empty address records.
    void writeTypeAndPrivateAddresses(QDataStream &out) const;

private:
    QString m_bindingTag;
    quint32 m_endptType = 0;
    QHostAddress m_privateAddress;
    quint32 m_privatePort = 0;
};

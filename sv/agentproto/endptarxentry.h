#pragma once

#include "endptaddrport.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

// One endpoint registered at the reservation & relay server: the tag it
// registered under, the server's id and type, the address pairs it reported
// for itself and the public pair the server saw it from. A QObject used as a
// value: copies have no parent.
class EndptArxEntry : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString bindingTag READ bindingTag WRITE setBindingTag)
    Q_PROPERTY(quint32 endptType READ endptType WRITE setEndptType)
    Q_PROPERTY(quint32 endptId READ endptId WRITE setEndptId)
    Q_PROPERTY(EndptAddrPort privateAddrPort READ privateAddrPort WRITE setPrivateAddrPort)
    Q_PROPERTY(EndptAddrPort publicAddrPort READ publicAddrPort WRITE setPublicAddrPort)

public:
    explicit EndptArxEntry(QObject *parent = nullptr);
    EndptArxEntry(const EndptArxEntry &other);
    EndptArxEntry &operator=(const EndptArxEntry &other);

    // Tag, id, type and public pair; the private pairs are not compared.
    bool operator==(const EndptArxEntry &other) const;
    bool operator!=(const EndptArxEntry &other) const { return !(*this == other); }

    // Registers EndptArxEntry, EndptArxEntryHash and EndptArxEntryValues for
    // queued connections; safe to call more than once.
    static void registerMetaTypes();

    QString bindingTag() const { return m_bindingTag; }
    void setBindingTag(const QString &tag) { m_bindingTag = tag; }
    quint32 endptId() const { return m_endptId; }
    void setEndptId(quint32 id) { m_endptId = id; }
    quint32 endptType() const { return m_endptType; }
    void setEndptType(quint32 type) { m_endptType = type; }

    const QList<EndptAddrPort> &privateAddrPorts() const { return m_privateAddrPorts; }
    void appendPrivateAddrPort(const EndptAddrPort &pair) { m_privateAddrPorts.append(pair); }
    // The first private pair: a null address and port 0 when there is none.
    EndptAddrPort privateAddrPort() const;
    // Replace the first private pair, or its address or port; append one when there is none.
    void setPrivateAddrPort(const EndptAddrPort &pair);
    QHostAddress privateAddress() const { return privateAddrPort().address(); }
    void setPrivateAddress(const QHostAddress &address);
    quint32 privatePort() const { return privateAddrPort().port(); }
    void setPrivatePort(quint32 port);

    EndptAddrPort publicAddrPort() const { return EndptAddrPort(m_publicAddress, m_publicPort); }
    void setPublicAddrPort(const EndptAddrPort &pair);

    // Everything but the binding tag back to a fresh entry's.
    void clear();
    // The entry as labelled debug trace lines.
    void dump() const;

private:
    QString m_bindingTag;
    quint32 m_endptId = 0;
    quint32 m_endptType = 0;
    QList<EndptAddrPort> m_privateAddrPorts;
    QHostAddress m_publicAddress;
    quint32 m_publicPort = 0;
};

// The registered endpoints keyed by their public address and port.
using EndptArxEntryHash = QHash<EndptAddrPort, EndptArxEntry>;
using EndptArxEntryValues = QList<EndptArxEntry>;

Q_DECLARE_METATYPE(EndptArxEntry)
Q_DECLARE_METATYPE(EndptArxEntryHash)
Q_DECLARE_METATYPE(EndptArxEntryValues)

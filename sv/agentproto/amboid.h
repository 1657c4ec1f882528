#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>

// The raw value of one driver OID of an agent's interface. A QObject used as
// a value: copies have no parent.
class AmbOid : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(quint32 code READ code WRITE setCode)
    Q_PROPERTY(QByteArray oid READ oid WRITE setOid)

public:
    explicit AmbOid(QObject *parent = nullptr);
    AmbOid(const AmbOid &other);
    AmbOid &operator=(const AmbOid &other);
    bool operator==(const AmbOid &other) const;
    bool operator!=(const AmbOid &other) const { return !(*this == other); }

    quint32 index() const { return m_index; }
    void setIndex(quint32 index) { m_index = index; }
    quint32 code() const { return m_code; }
    void setCode(quint32 code) { m_code = code; }
    QByteArray oid() const { return m_oid; }
    void setOid(const QByteArray &oid) { m_oid = oid; }

private:
    quint32 m_index = 0;
    quint32 m_code = 0;
    QByteArray m_oid;
};

Q_DECLARE_METATYPE(AmbOid)

/*
 * Holds the wire constants and the message value that requests fill and futures read. A
 * default-constructed message is already valid: it has the standard signature, the newer magic,
 * version 3 and a non-zero control word. Only the signature and magic setters check their
 * argument; the others store what they get, so isValid() remains the final test.
 */
#pragma once

#include <QByteArray>
#include <QDebug>
#include <QMetaType>
#include <QObject>

// One agent control-protocol message: the 44-byte header, the payload and, on
// the wire, a 16-byte trailer. A QObject used as a value: copies have no parent.
class AmbMessage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QByteArray signature READ signature WRITE setSignature)
    Q_PROPERTY(quint32 magic READ magic WRITE setMagic)
    Q_PROPERTY(quint32 transactionNum READ transactionNum WRITE setTransactionNum)
    Q_PROPERTY(quint32 controlWord READ controlWord WRITE setControlWord)
    Q_PROPERTY(quint32 reserveToken READ reserveToken WRITE setReserveToken)
    Q_PROPERTY(quint32 flowNum READ flowNum WRITE setFlowNum)
    Q_PROPERTY(quint32 versionField READ versionField WRITE setVersionField)
    Q_PROPERTY(QByteArray payload READ payload WRITE setPayload)
    Q_PROPERTY(quint32 payloadLength READ payloadLength)
    Q_PROPERTY(int version READ version)
    Q_PROPERTY(bool isValid READ isValid)

public:
    // Counts the 16 signature bytes and the seven 32-bit words after them: 16 + 28.
    static constexpr int HeaderSize = 44;
    static constexpr int SignatureSize = 16;
    static constexpr int TrailerSize = 16;
    static constexpr quint32 Magic = 0x1F87C3A5;
    // A message with this magic is version 2, even if its version field says otherwise.
    static constexpr quint32 MagicV2 = 0x0F87C3A5;
    // The version sits in the top byte, here 3.
    static constexpr quint32 DefaultVersionField = 0x03000000;
    // The casts matter where char is signed: a byte of the signature would never compare equal to
    // the plain integer 0xCC.
    static constexpr char ControlKind = char(0xCC);
    static constexpr char DataKind = char(0xDD);
    static constexpr char SignatureEnd = char(0xE2);

    explicit AmbMessage(QObject *parent = nullptr);
    explicit AmbMessage(const QByteArray &datagram, QObject *parent = nullptr);
    AmbMessage(const AmbMessage &other);
    AmbMessage &operator=(const AmbMessage &other);

    QByteArray signature() const { return m_signature; }
    bool setSignature(const QByteArray &signature);
    quint32 magic() const { return m_magic; }
    bool setMagic(quint32 magic);
    quint32 transactionNum() const { return m_transactionNum; }
    void setTransactionNum(quint32 number) { m_transactionNum = number; }
    quint32 controlWord() const { return m_controlWord; }
    void setControlWord(quint32 word) { m_controlWord = word; }
    quint32 reserveToken() const { return m_reserveToken; }
    void setReserveToken(quint32 token) { m_reserveToken = token; }
    quint32 flowNum() const { return m_flowNum; }
    void setFlowNum(quint32 number) { m_flowNum = number; }
    quint32 versionField() const { return m_versionField; }
    void setVersionField(quint32 field) { m_versionField = field; }
    QByteArray payload() const { return m_payload; }
    void setPayload(const QByteArray &payload) { m_payload = payload; }

    // Derived from the payload, so the length written to the header cannot disagree with it.
    quint32 payloadLength() const { return quint32(m_payload.size()); }
    int version() const;
    // Validates and traces the reason of the first failing test.
    bool isValid() const;

    // "AmbMessage(3,OK,cw=24,tn=7,pl=68)"
    QString text() const;

public slots:
    // Returns true even for an empty or truncated datagram; call isValid() to learn whether the
    // message is usable.
    bool setFromDatagram(const QByteArray &datagram);
    QByteArray toDatagram() const;

private:
    // Empty when valid, else the reason and its details for the trace.
    QString invalidReason() const;

    // Has no initial value here: each constructor sets it, by default, from a datagram or by
    // copying.
    QByteArray m_signature;
    quint32 m_magic = Magic;
    quint32 m_transactionNum = 0;
    // Must not be zero, or a default message would fail validation.
    quint32 m_controlWord = 0x80;
    quint32 m_reserveToken = 0;
    quint32 m_flowNum = 0;
    quint32 m_versionField = DefaultVersionField;
    QByteArray m_payload;
};

Q_DECLARE_METATYPE(AmbMessage)

QDebug operator<<(QDebug debug, const AmbMessage &message);

/*
 * Converts agent messages between their fields and the big-endian datagram, and judges whether
 * they are well formed. Parsing accepts input of every length and fills gaps with zeros, so a
 * receiver has to call isValid() afterwards. Writing takes the length from the payload and adds
 * the trailer. The signature test is shared by the setter and the validation.
 */
#include "ambmessage.h"

#include "base/trace.h"

#include <QDataStream>

static int traceLevel = 1;

// The first byte is the kind, 0xCC, the last is 0xE2, and the fourteen between them are zero.
static QByteArray defaultSignature()
{
    QByteArray signature(AmbMessage::SignatureSize, '\0');
    signature[0] = AmbMessage::ControlKind;
    signature[AmbMessage::SignatureSize - 1] = AmbMessage::SignatureEnd;
    return signature;
}

// Empty when the signature is acceptable, else why not.
static QString signatureFault(const QByteArray &signature)
{
    // The size goes first because the tests below index the first and last byte. The bytes between
    // those two are not examined.
    if (signature.size() != AmbMessage::SignatureSize)
        return QStringLiteral("signature size is not 16 bytes");
    if (signature[0] != AmbMessage::ControlKind && signature[0] != AmbMessage::DataKind)
        return QStringLiteral("signature magic A is not valid");
    if (signature[AmbMessage::SignatureSize - 1] != AmbMessage::SignatureEnd)
        return QStringLiteral("signature magic B is not valid");
    return QString();
}

AmbMessage::AmbMessage(QObject *parent)
    : QObject(parent), m_signature(defaultSignature())
{
}

AmbMessage::AmbMessage(const QByteArray &datagram, QObject *parent)
    : QObject(parent)
{
    setFromDatagram(datagram);
}

AmbMessage::AmbMessage(const AmbMessage &other)
    : QObject(nullptr)
{
    *this = other;
}

// The copy constructor works through this operator too, so a new field has to be added here or
// copies will lose it.
AmbMessage &AmbMessage::operator=(const AmbMessage &other)
{
    m_signature = other.m_signature;
    m_magic = other.m_magic;
    m_transactionNum = other.m_transactionNum;
    m_controlWord = other.m_controlWord;
    m_reserveToken = other.m_reserveToken;
    m_flowNum = other.m_flowNum;
    m_versionField = other.m_versionField;
    m_payload = other.m_payload;
    return *this;
}

// A refused signature leaves the previous one in place.
bool AmbMessage::setSignature(const QByteArray &signature)
{
    const QString fault = signatureFault(signature);
    if (!fault.isEmpty()) {
        SV_TRACE_DEBUG << "AmbMessage::setSignature" << qUtf8Printable(fault);
        return false;
    }
    m_signature = signature;
    return true;
}

bool AmbMessage::setMagic(quint32 magic)
{
    if (magic != Magic && magic != MagicV2) {
        SV_TRACE_DEBUG << "AmbMessage::setMagic" << "magic is not valid";
        return false;
    }
    m_magic = magic;
    return true;
}

int AmbMessage::version() const
{
    // This magic decides alone. Otherwise the top byte counts: 0x03000000 gives 3.
    if (m_magic == MagicV2)
        return 2;
    return int(m_versionField >> 24);
}

QString AmbMessage::invalidReason() const
{
    const QString fault = signatureFault(m_signature);
    if (!fault.isEmpty())
        return fault;
    // The v2 magic passes with whatever version field it carries. Without it the version must be
    // above 2 and the magic must be Magic: Magic with version field 0x02000000 is reported as a
    // wrong v2 magic.
    if (m_magic != MagicV2) {
        const char *magicFault = nullptr;
        if ((m_versionField >> 24) > 2) {
            if (m_magic != Magic)
                magicFault = "magic is not valid";
        } else {
            magicFault = "v2 magic is not valid";
        }
        if (magicFault)
            return QStringLiteral("%1 version %2 magic %3").arg(QLatin1String(magicFault)).arg(version()).arg(m_magic);
    }
    if (m_controlWord == 0)
        return QStringLiteral("control word is not valid");
    return QString();
}

bool AmbMessage::isValid() const
{
    const QString reason = invalidReason();
    if (reason.isEmpty())
        return true;
    SV_TRACE_DEBUG << "AmbMessage::isValid" << qUtf8Printable(reason);
    return false;
}

// Asks invalidReason() rather than isValid(), which would write a trace line each time a message
// is printed. Fields that are zero are left out.
QString AmbMessage::text() const
{
    QString text = QStringLiteral("AmbMessage(%1,%2,cw=%3")
                       .arg(version())
                       .arg(invalidReason().isEmpty() ? QLatin1String("OK") : QLatin1String("XX"))
                       .arg(m_controlWord, 0, 16);
    if (m_transactionNum)
        text += QStringLiteral(",tn=%1").arg(m_transactionNum);
    if (m_reserveToken)
        text += QStringLiteral(",rt=%1").arg(m_reserveToken, 0, 16);
    if (m_flowNum)
        text += QStringLiteral(",fi=%1").arg(m_flowNum);
    if (payloadLength())
        text += QStringLiteral(",pl=%1").arg(payloadLength());
    return text + QLatin1Char(')');
}

bool AmbMessage::setFromDatagram(const QByteArray &datagram)
{
    m_signature = datagram.left(SignatureSize);
    // Pads a short datagram's signature to 16 bytes; the missing end byte is then zero and fails
    // validation.
    m_signature.append(SignatureSize - m_signature.size(), '\0');

    QDataStream in(datagram);
    in.setByteOrder(QDataStream::BigEndian);
    in.skipRawData(SignatureSize);
    quint32 words[7] = {};
    // The stream status stays bad after the first failed read, so a word cut off by the end and
    // those after it become zero.
    for (quint32 &word : words) {
        in >> word;
        if (in.status() != QDataStream::Ok)
            word = 0;
    }
    m_magic = words[0];
    const quint32 declaredLength = words[1];
    m_transactionNum = words[2];
    m_controlWord = words[3];
    m_reserveToken = words[4];
    m_flowNum = words[5];
    m_versionField = words[6];

    // The payload is the smaller of the declared and the present length. A 70-byte datagram has 26
    // bytes after the header: declaring 10 yields 10 and drops the 16-byte trailer, declaring 100
    // yields 26. The 64-bit comparison keeps a huge declared length from turning negative.
    const qint64 present = qMax(0, datagram.size() - HeaderSize);
    m_payload = datagram.mid(HeaderSize, int(qMin<qint64>(declaredLength, present)));
    return true;
}

QByteArray AmbMessage::toDatagram() const
{
    QByteArray datagram;
    // A payload of 68 bytes gives 44 + 68 + 16 = 128 bytes.
    datagram.reserve(m_signature.size() + HeaderSize - SignatureSize + m_payload.size() + TrailerSize);
    QDataStream out(&datagram, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out.writeRawData(m_signature.constData(), m_signature.size());
    out << m_magic << payloadLength() << m_transactionNum << m_controlWord << m_reserveToken
        << m_flowNum << m_versionField;
    out.writeRawData(m_payload.constData(), m_payload.size());
    const QByteArray trailer(TrailerSize, '\0');
    out.writeRawData(trailer.constData(), trailer.size());
    return datagram;
}

QDebug operator<<(QDebug debug, const AmbMessage &message)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << message.text();
    return debug;
}

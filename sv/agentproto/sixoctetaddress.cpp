/*
 * Holds six octets as ints rather than bytes, so that -1 can mark an unknown one beside the full
 * range 0 to 255. Conversion to bytes loses that mark, text shows it as XX, and comparison keeps
 * it distinct.
 */
#include "sixoctetaddress.h"

#include <QRegularExpression>
#include <QStringList>

void SixOctetAddress::clear()
{
    for (int &octet : m_octets)
        octet = 0;
}

void SixOctetAddress::setBytes(const QByteArray &bytes)
{
    // Without the cast to quint8, a byte of 0xFF would become -1 where char is signed, and so read
    // as Unknown instead of 255.
    for (int i = 0; i < Size; ++i)
        m_octets[i] = i < bytes.size() ? quint8(bytes[i]) : 0;
}

QByteArray SixOctetAddress::toBytes() const
{
    QByteArray bytes(Size, '\0');
    for (int i = 0; i < Size; ++i)
        bytes[i] = char(m_octets[i] & 0xFF);
    return bytes;
}

QString SixOctetAddress::toString() const
{
    QStringList parts;
    for (int octet : m_octets) {
        parts << (octet == Unknown ? QStringLiteral("XX")
                                   : QStringLiteral("%1").arg(octet & 0xFF, 2, 16, QLatin1Char('0')));
    }
    return parts.join(QLatin1Char(':'));
}

bool SixOctetAddress::operator==(const SixOctetAddress &other) const
{
    return std::equal(m_octets, m_octets + Size, other.m_octets);
}

bool isMacAddressText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9a-f]{2}:){5}[0-9a-f]{2}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

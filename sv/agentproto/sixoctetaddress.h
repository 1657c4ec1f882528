#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

// A MAC address or BSSID: six octets in wire order, each 0 to 255 or -1 when unknown.
class SixOctetAddress
{
public:
    static constexpr int Size = 6;
    static constexpr int Unknown = -1;

    SixOctetAddress() { clear(); }

    void clear();
    // Takes the first six bytes (missing bytes read as 0).
    void setBytes(const QByteArray &bytes);
    // Each slot's low 8 bits: an unknown slot gives 0xFF.
    QByteArray toBytes() const;
    // "00:1a:2b:3c:4d:5e", "XX" for an unknown slot.
    QString toString() const;

    int octet(int index) const { return m_octets[index]; }
    void setOctet(int index, int value) { m_octets[index] = value; }

    bool operator==(const SixOctetAddress &other) const;
    bool operator!=(const SixOctetAddress &other) const { return !(*this == other); }

private:
    int m_octets[Size];
};

using SixOctetAddressValues = QList<SixOctetAddress>;

Q_DECLARE_METATYPE(SixOctetAddress)
Q_DECLARE_METATYPE(SixOctetAddressValues)

// True when the whole text is six colon-separated hexadecimal pairs, in any case.
bool isMacAddressText(const QString &text);

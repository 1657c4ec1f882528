/*
 * Turns raw 802.11 scan fields into display text by table and switch lookups that keep no state.
 * Rates are translated byte by byte. Capabilities are built from two tables of single-bit lines
 * with one combined line between them, which keeps the output roughly in bit order and its length
 * fixed.
 */
#include "scanentrynames.h"

namespace ScanEntryNames {

namespace {

// The top bit of a rate byte marks a basic rate; the lower seven bits hold the rate code.
constexpr quint8 BasicRateBit = 0x80;

// Codes count units of 0.5 Mbit/s, so 11 reads as 5.5 and 108 as 54. A code outside this list
// gives a null string, which the caller tests as empty.
QString rateName(quint8 code)
{
    switch (code) {
    case 2: return QStringLiteral("1");
    case 4: return QStringLiteral("2");
    case 11: return QStringLiteral("5.5");
    case 12: return QStringLiteral("6");
    case 18: return QStringLiteral("9");
    case 22: return QStringLiteral("11");
    case 24: return QStringLiteral("12");
    case 36: return QStringLiteral("18");
    case 48: return QStringLiteral("24");
    case 72: return QStringLiteral("36");
    case 96: return QStringLiteral("48");
    case 108: return QStringLiteral("54");
    default: return QString();
    }
}

// One capability bit with the text for each of its states; a line is produced whether the bit is
// set or clear.
struct BitLine
{
    int bit;
    const char *set;
    const char *clear;
};

const BitLine leadingLines[] = {
    {0, "ESS capabilities: Transmitter is an AP", "ESS capabilities: Transmitter is not an AP"},
    {1, "IBSS status: Transmitter doesn't belong to a BSS", "IBSS status: Transmitter belongs to a BSS"},
};

// Bits 2, 3 and 9 are absent because pollingLine() reads them together; bit 12 gets no line.
const BitLine trailingLines[] = {
    {4, "Privacy: AP/STA can support WEP", "Privacy: AP/STA cannot support WEP"},
    {5, "Short Preamble: Short preamble allowed", "Short Preamble: Short preamble not allowed"},
    {6, "PBCC: PBCC modulation allowed", "PBCC: PBCC modulation not allowed"},
    {7, "Channel Agility: Channel agility in use", "Channel Agility: Channel agility not in use"},
    {8, "Spectrum Management: dot11SpectrumManagementRequired TRUE",
     "Spectrum Management: dot11SpectrumManagementRequired FALSE"},
    {10, "Short Slot Time: Short slot time in use", "Short Slot Time: Short slot time not in use"},
    {11, "Automatic Power Save Delivery: apsd implemented", "Automatic Power Save Delivery: apsd not implemented"},
    {13, "DSSS-OFDM: DSSS-OFDM modulation allowed", "DSSS-OFDM: DSSS-OFDM modulation not allowed"},
    {14, "Delayed Block Ack: delayed block ack implemented", "Delayed Block Ack: delayed block ack not implemented"},
    {15, "Immediate Block Ack: immediate block ack implemented",
     "Immediate Block Ack: immediate block ack not implemented"},
};

bool isSet(quint16 info, int bit)
{
    return (info >> bit) & 1;
}

// Taking the array by reference keeps its size, so a row added to a table is picked up without a
// separate count.
template <size_t N>
void appendLines(QStringList &lines, const BitLine (&table)[N], quint16 info)
{
    for (const BitLine &line : table)
        lines << QLatin1String(isSet(info, line.bit) ? line.set : line.clear);
}

// Bits 2, 3 and 9 (CF-Pollable, CF-Poll Request, QoS) read differently for an AP and a STA.
QString pollingLine(quint16 info)
{
    // Packs the three bits into one switch value: bit 2 counts 1, bit 3 counts 2 and bit 9 counts
    // 128. For example, info 0x0205 has bits 0, 2 and 9 set, so v is 129 and the AP branch reports
    // a QoS AP that sends CF-Polls.
    const int v = (isSet(info, 2) ? 1 : 0) | (isSet(info, 3) ? 2 : 0) | (isSet(info, 9) ? 128 : 0);
    if (isSet(info, 0)) {
        switch (v) {
        case 0: return QStringLiteral("No PC at non-QoS AP");
        case 1: return QStringLiteral("PC at non-QoS AP for delivery and polling");
        case 2: return QStringLiteral("PC at non-QoS AP for delivery only (no polling)");
        case 128: return QStringLiteral("QoS AP (HC) does not use CFP for delivery of unicast data frames");
        case 129: return QStringLiteral("QoS AP (HC) uses CFP for delivery, and sends CF-Polls to non-QoS STAs");
        case 130:
            return QStringLiteral("QoS AP (HC) uses CFP for delivery, but does not send CF-Polls to non-QoS STAs");
        default: return QStringLiteral("Reserved");
        }
    }
    switch (v) {
    case 1: return QStringLiteral("STA is CF-Pollable, not requesting to be placed on the CF-Polling list");
    case 3: return QStringLiteral("STA is CF-Pollable, requesting never to be polled");
    case 128: return QStringLiteral("QoS STA requesting association in a QoS BSS");
    default: return QStringLiteral("Reserved");
    }
}

} // namespace

QStringList supportedRates(const QByteArray &rateCodes)
{
    QStringList names;
    for (const char byte : rateCodes) {
        const quint8 code = quint8(byte);
        const bool basic = code & BasicRateBit;
        // The basic bit is masked off before the lookup: 0x82 becomes code 2, named "1", and ends
        // as "1(b)".
        QString name = rateName(code & ~BasicRateBit);
        if (basic)
            name += QStringLiteral("(b)");
        // Tested after the suffix is added, so an unknown code with the basic bit still yields a
        // bare "(b)", while one without it is skipped. The result can therefore be shorter than
        // the input.
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QStringList capabilities(quint16 info)
{
    QStringList lines;
    // The order of these calls is the order shown: bits 0 and 1, the polling line, then bits 4 to
    // 15.
    appendLines(lines, leadingLines, info);
    lines << pollingLine(info);
    appendLines(lines, trailingLines, info);
    return lines;
}

} // namespace ScanEntryNames

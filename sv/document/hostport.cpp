/*
 * Splits a typed address into host and port and checks both. The checks run in a fixed order
 * (control characters, IPv6 forms, port, host), and the first that fails returns its message with
 * `ok` left false. A host that looks like a number must be a full IPv4 address; any other must be
 * a valid host name.
 */
#include "hostport.h"

#include <QRegularExpression>

namespace {

// Patterns anchor with \A and \z: "$" would also match before a final newline.

QStringList labelsOf(const QString &host)
{
    // One final dot is allowed: "a.b." gives "a" and "b". The list is never empty, as an empty
    // name gives one empty label, so last() may be used on it.
    QString name = host;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name.split(QLatin1Char('.'));
}

bool isHostName(const QString &host)
{
    // One to 63 characters (1 + 61 + 1), with no hyphen at either end.
    static const QRegularExpression label(QStringLiteral("\\A[A-Za-z0-9_]([A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?\\z"));
    const QStringList labels = labelsOf(host);
    if (labels.join(QLatin1Char('.')).size() > 253)
        return false;
    for (const QString &part : labels) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return true;
}

// What a resolver would read as an address: a last label of digits, or labels that are
// all numbers (decimal, octal or hexadecimal).
bool looksNumeric(const QString &host)
{
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]+\\z"));
    static const QRegularExpression number(QStringLiteral("\\A(0[xX][0-9A-Fa-f]*|[0-9]+)\\z"));
    const QStringList labels = labelsOf(host);
    // "host.1" and "0x7f.0x1" both count as numeric and are then refused for not being IPv4.
    if (digits.match(labels.last()).hasMatch())
        return true;
    for (const QString &part : labels) {
        if (!number.match(part).hasMatch())
            return false;
    }
    return true;
}

bool isIpv4(const QString &host)
{
    static const QRegularExpression quad(
        QStringLiteral("\\A(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])(\\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}\\z"));
    return quad.match(host).hasMatch();
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

HostPort refused(const QString &error)
{
    HostPort result;
    result.error = error;
    return result;
}

} // namespace

HostPort HostPort::parse(const QString &text)
{
    // Has to come before trimming, which would quietly remove a line break or tab at the ends.
    if (hasControlCharacter(text))
        return refused(QStringLiteral("The address may not hold control characters."));
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) || trimmed.count(QLatin1Char(':')) > 1)
        return refused(QStringLiteral("\"%1\" is an IPv6 address. Please enter an IPv4 address or a host name, "
                                      "optionally followed by a colon and a port.")
                           .arg(text));

    HostPort result;
    const int colon = trimmed.indexOf(QLatin1Char(':'));
    result.host = colon < 0 ? trimmed : trimmed.left(colon);
    if (colon >= 0) {
        result.port = trimmed.mid(colon + 1);
        // The pattern refuses what toUInt() alone would accept, such as the space in "host: 80".
        static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,5}\\z"));
        const uint port = result.port.toUInt();
        if (!digits.match(result.port).hasMatch() || port == 0 || port > 65535)
            return refused(QStringLiteral("The port in \"%1\" is not a number from 1 to 65535.").arg(text));
        // Drops leading zeros: "00080" becomes "80".
        result.port = QString::number(port);
    }
    if (result.host.isEmpty() && colon < 0)
        return refused(QStringLiteral("Please enter the address."));
    const bool validHost = result.host.isEmpty()
                           || (looksNumeric(result.host) ? isIpv4(result.host) : isHostName(result.host));
    if (!validHost)
        return refused(QStringLiteral("\"%1\" is neither a host name nor an IPv4 address.").arg(result.host));
    result.ok = true;
    return result;
}

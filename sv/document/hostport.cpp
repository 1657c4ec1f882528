#include "hostport.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

bool isHostName(const QString &host)
{
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?$"));
    QString name = host;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty() || name.size() > 253)
        return false;
    for (const QString &part : name.split(QLatin1Char('.'))) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return true;
}

bool isDottedNumbers(const QString &host)
{
    static const QRegularExpression numbers(QStringLiteral("^[0-9.]+$"));
    return numbers.match(host).hasMatch();
}

bool isIpv4(const QString &host)
{
    static const QRegularExpression quad(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    QHostAddress address;
    return quad.match(host).hasMatch() && address.setAddress(host)
           && address.protocol() == QAbstractSocket::IPv4Protocol;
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
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        const uint port = result.port.toUInt();
        if (!digits.match(result.port).hasMatch() || port == 0 || port > 65535)
            return refused(QStringLiteral("The port in \"%1\" is not a number from 1 to 65535.").arg(text));
        result.port = QString::number(port);
    }
    if (result.host.isEmpty() && colon < 0)
        return refused(QStringLiteral("Please enter the address."));
    const bool validHost = result.host.isEmpty()
                           || (isDottedNumbers(result.host) ? isIpv4(result.host) : isHostName(result.host));
    if (!validHost)
        return refused(QStringLiteral("\"%1\" is neither a host name nor an IPv4 address.").arg(result.host));
    result.ok = true;
    return result;
}

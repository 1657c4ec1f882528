/*
 * Reads the machine's network interfaces into plain Adapter values and turns such a list into the
 * rich text of the window's address field. The two steps are separate, so addressListText() works
 * on any list it is given. dumpInterfaces() does its own reading and writes the interfaces to the
 * debug log, including those that are down.
 */
#include "networkaddresses.h"

#include <QDebug>
#include <QNetworkInterface>
#include <QStringList>

namespace svagent {

QList<Adapter> systemAdapters()
{
    QList<Adapter> adapters;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        Adapter adapter;
        // Interfaces that are down are kept and marked; addressListText() is what leaves them out.
        adapter.up = interface.flags().testFlag(QNetworkInterface::IsUp);
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            adapter.addresses << entry.ip();
        adapters << adapter;
    }
    return adapters;
}

QString addressListText(const QList<Adapter> &adapters)
{
    QStringList addresses;
    for (const Adapter &adapter : adapters) {
        if (!adapter.up)
            continue;
        for (const QHostAddress &address : adapter.addresses) {
            // IPv6 addresses and the standard IPv4 loopback address are not listed.
            if (address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress::LocalHost)
                addresses << address.toString();
        }
    }
    QString text = addresses.join(QStringLiteral("<br>"));
    // Counts addresses, not adapters: a single adapter with two IPv4 addresses brings up the
    // warning as well. With no address the text is empty.
    if (addresses.size() > 1)
        text += QStringLiteral("<br><br><b><font color='#FF0000'>WARNING:</font></b><br>"
                               "Sitrova Daskel should only have one active interface.<br>"
                               "Disconnect the interface(s) you do not need.<br>"
                               "When you are done, there should only be one (1) IP address listed.<br>");
    return text;
}

static QString protocolWord(QAbstractSocket::NetworkLayerProtocol protocol)
{
    switch (protocol) {
    case QAbstractSocket::IPv4Protocol:
        return QStringLiteral("IPv4");
    case QAbstractSocket::IPv6Protocol:
        return QStringLiteral("IPv6");
    default:
        return QStringLiteral("Unknown");
    }
}

void dumpInterfaces()
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        // The flags are bits printed in base 16: up (1), running (2) and able to broadcast (4)
        // together give 0x7.
        qDebug().noquote() << interface.index() << "-" << interface.humanReadableName() << "flags:"
                           << QStringLiteral("0x%1").arg(uint(interface.flags()), 0, 16);
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            qDebug().noquote().nospace() << "   " << protocolWord(entry.ip().protocol()) << " "
                                         << entry.ip().toString();
    }
}

} // namespace svagent

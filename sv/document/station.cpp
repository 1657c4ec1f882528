/*
 * Copies a station and converts it to and from an XML element's attributes and child lists.
 * Parsing uses the current value where most attributes are absent, so it updates a station rather
 * than resetting it. Saving writes the display name, and parsing takes that text as both name and
 * label, so the display name survives a round trip.
 */
#include "station.h"

#include "base/enumkey.h"
#include "base/hosttypes.h"
#include "base/xmltextlist.h"

#include <QDebug>
#include <QDomElement>

namespace {

// A null address becomes an empty text, which readAddress() turns back into a null address.
QString addressText(const QHostAddress &address)
{
    return address.isNull() ? QString() : address.toString();
}

// A text that is no address gives a null address.
QHostAddress readAddress(const QDomElement &element, const QString &name, const QHostAddress &current)
{
    // An absent attribute keeps the current address, while one that is present but empty clears
    // it.
    return QHostAddress(element.attribute(name, addressText(current)));
}

} // namespace

Station::Station(QObject *parent) : QObject(parent) {}

// QObject cannot be copied, so the base starts afresh without parent, object name or connections.
// A new member must be added to this list, or copies silently get its default.
Station::Station(const Station &other)
    : QObject(nullptr),
      m_type(other.m_type),
      m_capabilities(other.m_capabilities),
      m_macAddress(other.m_macAddress),
      m_linkSpeed(other.m_linkSpeed),
      m_name(other.m_name),
      m_label(other.m_label),
      m_profile(other.m_profile),
      m_bssid(other.m_bssid),
      m_ssid(other.m_ssid),
      m_phyTypes(other.m_phyTypes),
      m_dot11AuthAlgo(other.m_dot11AuthAlgo),
      m_dot11CipherAlgo(other.m_dot11CipherAlgo),
      m_ipAddress(other.m_ipAddress),
      m_dhcpServer(other.m_dhcpServer),
      m_gateway(other.m_gateway),
      m_dnsServer(other.m_dnsServer),
      m_service(other.m_service)
{
}

// Without asLabel an earlier label stays and still decides displayName().
void Station::setName(const QString &name, bool asLabel)
{
    m_name = name;
    if (asLabel)
        m_label = name;
}

QString Station::displayName() const
{
    if (!m_label.isEmpty())
        return m_label;
    return QStringLiteral("%1 [%2:%3]").arg(m_name, addressText(m_ipAddress), m_service);
}

void Station::save(QDomElement &root) const
{
    root.setAttribute(QStringLiteral("macAddress"), m_macAddress);
    root.setAttribute(QStringLiteral("linkSpeed"), QString::number(m_linkSpeed));
    root.setAttribute(QStringLiteral("name"), displayName());
    root.setAttribute(QStringLiteral("profile"), m_profile);
    root.setAttribute(QStringLiteral("bssid"), m_bssid);
    root.setAttribute(QStringLiteral("ssid"), m_ssid);
    root.setAttribute(QStringLiteral("dot11AuthAlgo"), m_dot11AuthAlgo);
    root.setAttribute(QStringLiteral("dot11CipherAlgo"), m_dot11CipherAlgo);
    root.setAttribute(QStringLiteral("ipAddress"), addressText(m_ipAddress));
    root.setAttribute(QStringLiteral("dhcpServer"), addressText(m_dhcpServer));
    root.setAttribute(QStringLiteral("gateway"), addressText(m_gateway));
    root.setAttribute(QStringLiteral("dnsServer"), addressText(m_dnsServer));
    root.setAttribute(QStringLiteral("service"), m_service);
    root.setAttribute(QStringLiteral("type"), enumKey<Type>(m_type));
    appendTextList(root, QStringLiteral("phyTypes"), QStringLiteral("rate"), m_phyTypes);
    appendTextList(root, QStringLiteral("capabilities"), QStringLiteral("capability"), m_capabilities);
}

void Station::parse(const QDomElement &root, const QString &)
{
    m_macAddress = root.attribute(QStringLiteral("macAddress"), m_macAddress);
    // toUInt() gives 0 for a text that is no number or does not fit.
    m_linkSpeed = root.attribute(QStringLiteral("linkSpeed"), QString::number(m_linkSpeed)).toUInt();
    // An empty text leaves the label empty too, so displayName() goes on composing.
    setName(root.attribute(QStringLiteral("name"), m_name), true);
    m_profile = currentHostTypeName(root.attribute(QStringLiteral("profile"), m_profile));
    m_bssid = root.attribute(QStringLiteral("bssid"), m_bssid);
    m_ssid = root.attribute(QStringLiteral("ssid"), m_ssid);
    m_dot11AuthAlgo = root.attribute(QStringLiteral("dot11AuthAlgo"), m_dot11AuthAlgo);
    m_dot11CipherAlgo = root.attribute(QStringLiteral("dot11CipherAlgo"), m_dot11CipherAlgo);
    m_ipAddress = readAddress(root, QStringLiteral("ipAddress"), m_ipAddress);
    m_dhcpServer = readAddress(root, QStringLiteral("dhcpServer"), m_dhcpServer);
    m_gateway = readAddress(root, QStringLiteral("gateway"), m_gateway);
    m_dnsServer = readAddress(root, QStringLiteral("dnsServer"), m_dnsServer);
    m_service = root.attribute(QStringLiteral("service"), m_service);
    // An absent type reads as Wireless whatever the station held before.
    m_type = enumValue<Type>(root.attribute(QStringLiteral("type"), QStringLiteral("Wireless")));
    // The lists are appended to those already held, not put in their place.
    m_phyTypes += readTextList(root, QStringLiteral("phyTypes"));
    m_capabilities += readTextList(root, QStringLiteral("capabilities"));
}

QDebug operator<<(QDebug debug, const Station &station)
{
    // Restores the caller's spacing and quoting when the operator returns.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Station(" << station.displayName() << ")";
    return debug;
}

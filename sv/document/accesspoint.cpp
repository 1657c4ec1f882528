/*
 * Holds the values of one scanned access point and moves them to and from a project file element.
 * Values enter from a BssidEntry, another AccessPoint, the setters or parse(); on the routes other
 * than copying, the SSID passes through setSsid(), which replaces an empty one. save() and parse()
 * must agree on attribute and tag names. A new field also has to be added to operator= and
 * operator==, which list the fields by hand.
 */
#include "accesspoint.h"

#include "base/enumkey.h"
#include "base/xmltextlist.h"

#include <QDebug>
#include <QDomElement>

// Once stored, an empty SSID and a network really named "<hidden>" cannot be told apart.
const QString AccessPoint::hiddenSsid = QStringLiteral("<hidden>");

AccessPoint::AccessPoint(QObject *parent) : QObject(parent) {}

AccessPoint::AccessPoint(const AccessPoint &other, QObject *parent) : QObject(parent)
{
    *this = other;
}

AccessPoint::AccessPoint(const BssidEntry &entry, QObject *parent)
    : QObject(parent),
      m_supportedRates(entry.supportedRates()),
      m_bssid(entry.bssid()),
      m_capabilities(entry.capabilities()),
      m_channel(entry.channel()),
      m_privacyEnabled(entry.privacyEnabled()),
      m_bssMode(entry.bssMode())
{
    // Not in the initializer list, because an empty SSID has to be replaced.
    setSsid(entry.ssid());
}

// The parent, object name and connections of the target stay as they are.
AccessPoint &AccessPoint::operator=(const AccessPoint &other)
{
    m_ssid = other.m_ssid;
    m_supportedRates = other.m_supportedRates;
    m_bssid = other.m_bssid;
    m_capabilities = other.m_capabilities;
    m_channel = other.m_channel;
    m_privacyEnabled = other.m_privacyEnabled;
    m_bssMode = other.m_bssMode;
    return *this;
}

bool AccessPoint::operator==(const AccessPoint &other) const
{
    return m_ssid == other.m_ssid && m_supportedRates == other.m_supportedRates
        && m_bssid == other.m_bssid && m_capabilities == other.m_capabilities
        && m_channel == other.m_channel && m_privacyEnabled == other.m_privacyEnabled
        && m_bssMode == other.m_bssMode;
}

void AccessPoint::setSsid(const QString &ssid)
{
    m_ssid = ssid.isEmpty() ? hiddenSsid : ssid;
}

void AccessPoint::save(QDomElement &root) const
{
    root.setAttribute(QStringLiteral("ssid"), m_ssid);
    root.setAttribute(QStringLiteral("bssid"), m_bssid);
    root.setAttribute(QStringLiteral("channel"), QString::number(m_channel));
    root.setAttribute(QStringLiteral("privacy_enabled"), m_privacyEnabled ? "1" : "0");
    root.setAttribute(QStringLiteral("bss_mode"), enumKey<BssidEntry::BssMode>(m_bssMode));
    appendTextList(root, QStringLiteral("supported_rates"), QStringLiteral("rate"), m_supportedRates);
    appendTextList(root, QStringLiteral("capabilities"), QStringLiteral("capability"), m_capabilities);
}

void AccessPoint::parse(const QDomElement &root, const QString &)
{
    // A missing attribute keeps the current SSID; on a new object that is empty and so becomes
    // "<hidden>".
    setSsid(root.attribute(QStringLiteral("ssid"), m_ssid));
    m_bssid = root.attribute(QStringLiteral("bssid"), m_bssid);
    // A missing channel keeps the current one, while text that is no number gives 0.
    m_channel = root.attribute(QStringLiteral("channel"), QString::number(m_channel)).toUInt();
    // Unlike the channel, a missing value means false here and does not keep the current one.
    m_privacyEnabled = root.attribute(QStringLiteral("privacy_enabled"), QStringLiteral("0")).toInt() != 0;
    m_bssMode = static_cast<BssidEntry::BssMode>(enumValue<BssidEntry::BssMode>(
        root.attribute(QStringLiteral("bss_mode")), BssidEntry::Unknown));
    // Both lists are added to what the object holds: "6" read into a list with "11" gives "11",
    // "6". Parse into an object with empty lists to get the file's alone.
    m_supportedRates += readTextList(root, QStringLiteral("supported_rates"));
    m_capabilities += readTextList(root, QStringLiteral("capabilities"));
}

QDebug operator<<(QDebug debug, const AccessPoint &accessPoint)
{
    // Restores the caller's spacing and quoting on return, so nospace() and noquote() do not leak
    // into the rest of the line.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "AccessPoint(" << accessPoint.ssid() << "," << accessPoint.bssid() << ","
                              << accessPoint.channel() << ")";
    return debug;
}

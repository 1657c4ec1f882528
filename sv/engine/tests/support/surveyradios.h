#pragma once

#include <QByteArray>

// Simulated adapters of the agents of the survey-task tests: a WiFi survey interface
// and a wired stationary interface, each at a real loopback address of its own, so
// that test traffic between them flows.
namespace SurveyRadios {

inline QByteArray survey(const QByteArray &address, const QByteArray &description = "Survey Radio",
                         const QByteArray &extra = QByteArray())
{
    return "[adapter wlsurvey0]\ndescription = " + description + "\nmac = 02:00:00:00:50:02\nipv4 = " + address
           + "\nlink-speed = 144000\nphy = g,n\nssid = lab\nbssid = 00:11:22:33:55:01\nrssi = -52\n"
             "auth = wpa2-psk\ncipher = ccmp\nstate = connected\n"
           + extra;
}

inline QByteArray stationary(const QByteArray &address)
{
    return "[adapter ethstat0]\ndescription = Stationary Wire\nwireless = no\nmac = 02:00:00:00:50:03\n"
           "ipv4 = "
           + address + "\nlink-speed = 1000000\n";
}

} // namespace SurveyRadios

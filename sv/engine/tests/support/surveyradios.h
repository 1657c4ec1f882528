#pragma once

#include <QByteArray>

// Simulated adapters of the agents of the survey-task tests: a WiFi survey interface
// at 127.0.0.2 and a wired stationary interface at 127.0.0.3, both real loopback
// addresses, so that test traffic between them flows.
namespace SurveyRadios {

inline QByteArray survey(const QByteArray &description = "Survey Radio", const QByteArray &extra = QByteArray())
{
    return "[adapter wlsurvey0]\ndescription = " + description
           + "\nmac = 02:00:00:00:50:02\nipv4 = 127.0.0.2\nlink-speed = 144000\nphy = g,n\n"
             "ssid = lab\nbssid = 00:11:22:33:55:01\nrssi = -52\nauth = wpa2-psk\ncipher = ccmp\n"
             "state = connected\n"
           + extra;
}

inline QByteArray stationary(const QByteArray &address = "127.0.0.3")
{
    return "[adapter ethstat0]\ndescription = Stationary Wire\nwireless = no\nmac = 02:00:00:00:50:03\n"
           "ipv4 = "
           + address + "\nlink-speed = 1000000\n";
}

} // namespace SurveyRadios

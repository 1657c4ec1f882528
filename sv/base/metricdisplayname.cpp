#include "metricdisplayname.h"

#include <QHash>

QString metricDisplayName(const QString &metricName)
{
    static const QHash<QString, QString> names = {
        {"Downstream Data Goodput", "Web HTTP Download Goodput"},
        {"Upstream Data Goodput", "Web HTTP Upload Goodput"},
        {"Downstream TCP Speed Test Goodput", "Downstream Speed Test - TCP Goodput"},
        {"Upstream TCP Speed Test Goodput", "Upstream Speed Test - TCP Goodput"},
        {"Downstream UDP Speed Test Forwarding Rate", "Downstream Speed Test - UDP Forwarding Rate"},
        {"Upstream UDP Speed Test Forwarding Rate", "Upstream Speed Test - UDP Forwarding Rate"},
        {"Downstream Data Forwarding Rate", "Downstream UDP Forwarding Rate"},
        {"Upstream Data Forwarding Rate", "Upstream UDP Forwarding Rate"},
        {"Downstream Data Packet Loss", "Downstream Data Loss"},
        {"Upstream Data Packet Loss", "Upstream Data Loss"},
        {"Downstream Voice MOS", "Downstream Voice MOS"},
        {"Upstream Voice MOS", "Upstream Voice MOS"},
        {"Downstream Voice Packet Loss", "Voice Packet Loss (information only)"},
        {"Upstream Voice Packet Loss", "Voice Packet Loss (information only)"},
        {"Video Packet Loss", "Video Packet Loss (information only)"},
        {"Video Jitter", "Video Jitter (information only)"},
    };
    return names.value(metricName, metricName);
}

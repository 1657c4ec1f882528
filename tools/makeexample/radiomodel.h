#pragma once

#include "floorplan.h"

#include <QByteArray>
#include <QList>
#include <QPointF>

#include <random>

// What the survey laptop's radio meets at a spot of the floor: the access points it
// hears and how strongly (falling with distance and walls, with a little fading), the
// one it is associated with, the noise floor, the link speed the signal allows and the
// share of airtime it does not get.
class RadioModel
{
public:
    struct Heard
    {
        FloorPlan::AccessPoint accessPoint;
        int rssi;
    };

    struct Spot
    {
        QList<Heard> heard;  // strongest first
        int associated = -1;  // index into heard
        int noise = -93;
        int linkKbps = 0;
        // The share of each short period in which the link carries nothing.
        double stalledShare = 0;
    };

    explicit RadioModel(quint32 seed);

    // The radio at the point; the association roams only to a clearly stronger BSS.
    Spot at(const QPointF &point);

    // The simulated radio description of the survey agent's adapter (daskel's radio file).
    static QByteArray describe(const Spot &spot, const QByteArray &address);

    // The network the survey laptop is associated with.
    static const char *const ssid;

private:
    int fade();

    std::mt19937 m_random;
    QString m_bssid;
};

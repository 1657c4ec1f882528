#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

// The floor of the sample project: a hospital ward of 40 m x 22 m drawn at 25 pixels
// per metre, with a corridor between two rows of rooms, the access points of its
// network and the engineer's walk through it.
namespace FloorPlan {

constexpr double pixelsPerMetre = 25.0;

struct AccessPoint
{
    QString ssid;
    QString bssid;
    int frequencyKhz;
    QPointF position;  // drawing pixels
    int powerAt1m;     // dBm heard at one metre, in the open
};

QImage drawing();
// The ward's two access points and a neighbour's that shares a channel with one of them.
QList<AccessPoint> accessPoints();
// The measured spots, in walking order: into every room on one side of the corridor and
// back along the other.
QList<QPointF> walk();
// Walls between two points (the corridor walls and the walls between rooms crossed).
int wallsBetween(const QPointF &a, const QPointF &b);

} // namespace FloorPlan

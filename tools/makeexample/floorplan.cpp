#include "floorplan.h"

#include <QFont>
#include <QPainter>

namespace FloorPlan {

namespace {

const QSize size(1000, 560);
const QRect outline(20, 20, 960, 520);
// The corridor runs the whole length between y = 240 and y = 320.
const int corridorTop = 240;
const int corridorBottom = 320;
const int topRooms = 6;     // 160 pixels wide
const int bottomRooms = 5;  // 192 pixels wide
const int doorWidth = 36;

const char *const topNames[topRooms] = {"Room 1", "Room 2", "Room 3", "Room 4", "Room 5", "Room 6"};
const char *const bottomNames[bottomRooms] = {"Nurses' station", "Treatment", "Day room", "Store", "Room 7"};

double roomWidth(bool top)
{
    return double(outline.width()) / (top ? topRooms : bottomRooms);
}

// The room a point lies in: 0 for the corridor, 1.. for the top rooms, -1.. for the bottom.
int roomOf(const QPointF &p)
{
    if (p.y() >= corridorTop && p.y() <= corridorBottom)
        return 0;
    const bool top = p.y() < corridorTop;
    const int index = qBound(0, int((p.x() - outline.left()) / roomWidth(top)), top ? topRooms - 1 : bottomRooms - 1);
    return top ? index + 1 : -(index + 1);
}

} // namespace

QImage drawing()
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 6, Qt::SolidLine, Qt::SquareCap));
    painter.drawRect(outline);
    painter.setPen(QPen(QColor(60, 60, 60), 3));
    // Corridor walls with a door into each room, and the walls between rooms.
    for (const bool top : {true, false}) {
        const int rooms = top ? topRooms : bottomRooms;
        const double width = roomWidth(top);
        const int wallY = top ? corridorTop : corridorBottom;
        for (int i = 0; i < rooms; ++i) {
            const double left = outline.left() + i * width;
            const double door = left + width / 2 - doorWidth / 2.0;
            painter.drawLine(QPointF(left, wallY), QPointF(door, wallY));
            painter.drawLine(QPointF(door + doorWidth, wallY), QPointF(left + width, wallY));
            if (i > 0)
                painter.drawLine(QPointF(left, top ? outline.top() : wallY), QPointF(left, top ? wallY : outline.bottom()));
        }
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(QColor(90, 90, 90));
    for (int i = 0; i < topRooms; ++i)
        painter.drawText(QRectF(outline.left() + i * roomWidth(true), outline.top() + 8, roomWidth(true), 24),
                         Qt::AlignCenter, QString::fromUtf8(topNames[i]));
    for (int i = 0; i < bottomRooms; ++i)
        painter.drawText(QRectF(outline.left() + i * roomWidth(false), outline.bottom() - 32, roomWidth(false), 24),
                         Qt::AlignCenter, QString::fromUtf8(bottomNames[i]));
    painter.drawText(QRectF(outline.left(), corridorTop, outline.width(), corridorBottom - corridorTop),
                     Qt::AlignCenter, QStringLiteral("Corridor"));
    return image;
}

QList<AccessPoint> accessPoints()
{
    return {
        {QStringLiteral("clinic"), QStringLiteral("00:1c:0e:42:10:01"), 2412000, QPointF(180, 120), -34},
        {QStringLiteral("clinic"), QStringLiteral("00:1c:0e:42:20:01"), 2437000, QPointF(500, 430), -34},
        {QStringLiteral("cafe-guest"), QStringLiteral("00:a0:c5:77:31:04"), 2437000, QPointF(1060, 150), -40},
    };
}

QList<QPointF> walk()
{
    QList<QPointF> points{QPointF(50, 280)};
    // Three spots per top room: the door, the middle, the window side.
    for (int i = 0; i < topRooms; ++i) {
        const double x = outline.left() + (i + 0.5) * roomWidth(true);
        points << QPointF(x - 30, 262) << QPointF(x + 25, 170) << QPointF(x - 15, 75);
    }
    points << QPointF(950, 300);
    // Back along the corridor, into each bottom room.
    for (int i = bottomRooms - 1; i >= 0; --i) {
        const double x = outline.left() + (i + 0.5) * roomWidth(false);
        points << QPointF(x + 40, 305) << QPointF(x - 20, 450);
    }
    return points;
}

int wallsBetween(const QPointF &a, const QPointF &b)
{
    // A point outside the building is heard through its outer wall.
    const int outer = outline.contains(a.toPoint()) != outline.contains(b.toPoint());
    const int from = roomOf(a);
    const int to = roomOf(b);
    if (from == to)
        return outer;
    // Rooms on one side of the corridor: the walls between them; otherwise one wall
    // into the corridor from each room.
    if (from != 0 && to != 0 && (from > 0) == (to > 0))
        return outer + qAbs(from - to);
    return outer + (from != 0) + (to != 0);
}

} // namespace FloorPlan

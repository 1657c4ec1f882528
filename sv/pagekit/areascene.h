#pragma once

#include "document/area.h"

#include <QGraphicsScene>
#include <QPointer>

class QGraphicsPixmapItem;

// The scene of one area: its drawing, under every item the pages add.
class AreaScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit AreaScene(Area *area);

    Area *area() const { return m_area; }
    QGraphicsPixmapItem *drawingItem() const { return m_drawing; }

public slots:
    // Shows the image and asks every drawing view to fit it.
    void setDrawing(const QImage &image);

private:
    QPointer<Area> m_area;
    QGraphicsPixmapItem *m_drawing = nullptr;
};

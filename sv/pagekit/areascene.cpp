/*
 * Keeps an area's drawing as one pixmap item at the back of the scene. Each new image replaces the
 * pixmap, resets the scene's bounds and triggers the zoom-all action.
 */
#include "areascene.h"

#include "document/area.h"
#include "pagecontroller.h"
#include "svapplication.h"

#include <QAction>
#include <QGraphicsPixmapItem>

AreaScene::AreaScene(Area *area) : m_area(area)
{
    setDrawing(area->drawing());
    connect(area, &Area::drawingChanged, this, &AreaScene::setDrawing);
}

void AreaScene::setDrawing(const QImage &image)
{
    if (!m_drawing) {
        m_drawing = new QGraphicsPixmapItem;
        // Lies below the default z value of 0, so items added without a z value paint over the
        // drawing.
        m_drawing->setZValue(-100);
        m_drawing->setTransformationMode(Qt::SmoothTransformation);
        addItem(m_drawing);
    }
    m_drawing->setPixmap(QPixmap::fromImage(image));
    // A fixed rectangle also shrinks again for a smaller image, which Qt's automatic one would not
    // do.
    setSceneRect(m_drawing->boundingRect());
    if (PageController *ui = SvApplication::controller()) {
        if (QAction *zoomAll = ui->findAction(QStringLiteral("zoomAllAction")))
            zoomAll->trigger();
    }
}

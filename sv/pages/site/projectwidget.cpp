/*
 * Lets the user set the drawing's scale by clicking both ends of a known length, and shows the
 * radius of influence as a circle. The first click starts the line, moves stretch it and the
 * second click ends it; the dialog then asks for the real length, from which the area gets its
 * scale, unit and radius. Changes come back through the area's signals, which resize the circle.
 * The line and the circle outlive the scenes they are shown in and move from one to the next.
 */
#include "projectwidget.h"

#include "pagekit/areascene.h"
#include "pagekit/drawingloader.h"
#include "scaleentry.h"
#include "scaleentrydialog.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPen>

// A length given in one of the page's units in another: feet and metres convert, any
// other pair keeps the number.
static qreal convertedLength(qreal length, const QString &from, const QString &to)
{
    // So 10 ft become 3.048 m, and 3.048 m become 10 ft again.
    constexpr qreal metresPerFoot = 0.3048;
    if (from == QLatin1String("ft") && to == QLatin1String("m"))
        return length * metresPerFoot;
    if (from == QLatin1String("m") && to == QLatin1String("ft"))
        return length / metresPerFoot;
    return length;
}

static void moveToScene(QGraphicsItem *item, QGraphicsScene *scene)
{
    // An item can be in one scene at a time, so it leaves the old one before it is added to the
    // new.
    if (item->scene() == scene)
        return;
    if (item->scene())
        item->scene()->removeItem(item);
    scene->addItem(item);
}

ProjectWidget::ProjectWidget(QWidget *parent)
    : AreaWidget(parent), m_loader(new DrawingLoader(this)), m_panel(new ScaleEntry(this)),
      m_scaleLine(new QGraphicsLineItem), m_influenceCircle(new QGraphicsEllipseItem)
{
    QPen linePen(QColor(0, 0, 255), 3);
    linePen.setCapStyle(Qt::RoundCap);
    m_scaleLine->setPen(linePen);
    const QColor influence(0, 0, 255, 25);
    m_influenceCircle->setBrush(influence);
    m_influenceCircle->setPen(QPen(influence));
    m_influenceCircle->setFlag(QGraphicsItem::ItemIsMovable);
    setCursor(Qt::CrossCursor);
    // Moves without a button held reach the hooks too.
    viewport()->setMouseTracking(true);

    connect(m_panel, &ScaleEntry::loadDrawing, m_loader, &DrawingLoader::exec);
    connect(m_loader, &DrawingLoader::pathSelected, this, &ProjectWidget::loadDrawing);
    connect(m_panel, &ScaleEntry::setSettingScale, this, &ProjectWidget::setSettingScale);
    connect(m_panel, &ScaleEntry::influenceChanged, this, &ProjectWidget::onInfluenceChanged);
}

// Deleting an item takes it out of its scene.
ProjectWidget::~ProjectWidget()
{
    // Whichever scene holds the items at this point loses them here, so it cannot delete them a
    // second time.
    delete m_scaleLine;
    delete m_influenceCircle;
}

void ProjectWidget::takeItemsFrom(AreaScene *scene)
{
    // A scene deletes the items it still holds when it is destroyed. removeItem gives ownership
    // back, so both pointers stay usable for the next watch and for the destructor.
    for (QGraphicsItem *item : {static_cast<QGraphicsItem *>(m_scaleLine), static_cast<QGraphicsItem *>(m_influenceCircle)})
        if (item->scene() == scene)
            scene->removeItem(item);
}

void ProjectWidget::unwatch(Area *area)
{
    // Cuts only the connections to this widget; the panel drops its own in its watch.
    if (area)
        disconnect(area, nullptr, this, nullptr);
}

void ProjectWidget::watch(Area *area)
{
    if (scene()) {
        moveToScene(m_scaleLine, scene());
        moveToScene(m_influenceCircle, scene());
    }
    // A line begun on the previous area must not be finished on this one.
    m_scaleLine->setLine(QLineF());
    m_lineStarted = false;
    m_panel->watch(area);
    if (!area)
        return;
    const QImage drawing = area->drawing();
    // Centres the circle once for each watched area. Later changes of scale or radius leave its
    // position alone, so a circle the user has moved stays there. A null drawing has size 0 and
    // puts it at the origin.
    m_influenceCircle->setPos(drawing.width() / 2, drawing.height() / 2);
    connect(area, &Area::scaleChanged, this, &ProjectWidget::updateInfluenceCircle);
    connect(area, &Area::radiusChanged, this, &ProjectWidget::updateInfluenceCircle);
    updateInfluenceCircle();
}

void ProjectWidget::loadDrawing(const QString &path)
{
    Area *area = sceneArea();
    if (!area)
        return;
    QString refusal;
    if (!area->loadDrawing(path, &refusal))
        QMessageBox::warning(this, QStringLiteral("Load Site Map"),
                             QStringLiteral("The drawing %1 was not loaded: %2.").arg(path, refusal));
}

void ProjectWidget::onInfluenceChanged(qreal influence)
{
    if (Area *area = sceneArea())
        area->setRadiusOfInfluence(influence);
}

void ProjectWidget::updateInfluenceCircle()
{
    Area *area = sceneArea();
    if (!area)
        return;
    // The scale is in pixels per unit: a radius of 10 ft at 8 pixels per foot gives r = 80. The
    // rectangle is laid around the item's own origin, so the circle grows about its centre.
    const qreal r = area->radiusOfInfluence() * area->drawingScale();
    m_influenceCircle->setRect(-r, -r, 2 * r, 2 * r);
}

void ProjectWidget::setSettingScale(bool settingScale)
{
    m_settingScale = settingScale;
}

void ProjectWidget::movedTo(const QPoint &position)
{
    if (m_settingScale && m_lineStarted)
        m_scaleLine->setLine(QLineF(m_scaleLine->line().p1(), mapToScene(position)));
}

void ProjectWidget::mouseReleased(QMouseEvent *event)
{
    if (!m_settingScale || event->button() != Qt::LeftButton || !sceneArea())
        return;
    const QPointF point = mapToScene(event->pos());
    if (!m_lineStarted) {
        m_scaleLine->setLine(QLineF(point, point));
        m_lineStarted = true;
        return;
    }
    completeScaleLine(point);
}

void ProjectWidget::completeScaleLine(const QPointF &end)
{
    // Reset before any message or dialog, so that the next click starts a new line whatever the
    // outcome.
    m_lineStarted = false;
    m_scaleLine->setLine(QLineF(m_scaleLine->line().p1(), end));
    if (m_scaleLine->line().length() <= 0) {
        // Set Scale stays on, so the next click begins the line again.
        QMessageBox::warning(this, QStringLiteral("Set Scale"),
                             QStringLiteral("The line has no length. Click where a known length begins on the "
                                            "drawing, then where it ends."));
        return;
    }
    // Unchecks the panel's button, whose signal ends the scale mode here before the dialog opens.
    m_panel->finalizeSceneLength();
    runScaleDialog();
}

void ProjectWidget::runScaleDialog()
{
    // The dialog runs its own event loop, during which the area may be deleted; the pointer then
    // becomes null and is checked after exec.
    QPointer<Area> area = sceneArea();
    if (!area)
        return;
    // The dialog opens with the length this line has at the present scale.
    const qreal pixels = m_scaleLine->line().length();
    ScaleEntryDialog dialog(this);
    // The area holds only scales above 0.
    dialog.setLength(pixels / area->drawingScale());
    dialog.setUnit(area->unitName());
    if (dialog.exec() != QDialog::Accepted || !area)
        return;
    // The radius of influence is a length in the area's unit: it keeps its size on the floor.
    const qreal radius = convertedLength(area->radiusOfInfluence(), area->unitName(), dialog.unit());
    // Checked before the first write, so that scale, unit and radius change together or not at
    // all.
    if (!Area::isUsableRadius(radius)) {
        // Only a radius no editor gives (from a file or a script) grows beyond the largest.
        QMessageBox::warning(this, QStringLiteral("Set Scale"),
                             QStringLiteral("The radius of influence of %1 %2 would be %3 %4, more than %5: the scale "
                                            "and unit stay as they were. Enter a smaller radius first.")
                                 .arg(QString::number(area->radiusOfInfluence(), 'g', 6), area->unitName(),
                                      QString::number(radius, 'g', 6), dialog.unit(),
                                      QString::number(Area::maxRadiusOfInfluence, 'g', 6)));
        return;
    }
    // Example: a line of 200 pixels, entered as 7.62 m, gives about 26.25 pixels per metre. A
    // radius of 10 ft was converted to 3.048 m above, while the old unit was still known, and
    // still covers 80 pixels.
    area->setDrawingScale(pixels / dialog.length());
    area->setUnitName(dialog.unit());
    area->setRadiusOfInfluence(radius);
}

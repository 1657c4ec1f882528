/*
 * Draws an assessment on the area's scene and turns left clicks into measurement cycles. The
 * survey's signals switch the cursor circle between following the mouse and marking the running
 * cycle's spot, with m_surveying and m_marking as the state. The feedback's signals add location
 * circles and grade dots; two counters hold how many are drawn, so that an update asks only for
 * new ones. Area changes go through unwatch and watch, which carry the one cursor circle from
 * scene to scene.
 */
#include "surveywidget.h"

#include "app/survey.h"
#include "base/notice.h"
#include "document/element.h"
#include "document/feedback.h"
#include "document/location.h"
#include "pagekit/areascene.h"
#include "pagekit/pagemodel.h"

#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QMouseEvent>
#include <QPen>

static QRectF circleRect(qreal radius)
{
    // Centred on the item's origin, so setPos places the middle of the circle: radius 50 gives a
    // rectangle from -50, -50 with sides of 100.
    return QRectF(-radius, -radius, 2 * radius, 2 * radius);
}

SurveyWidget::SurveyWidget(QWidget *parent) : AreaWidget(parent), m_cursorCircle(new QGraphicsEllipseItem)
{
    setObjectName(QStringLiteral("surveyWidget"));
    setCursor(Qt::CrossCursor);
    // Moves without a button held reach the hooks too.
    viewport()->setMouseTracking(true);
    m_cursorCircle->hide();
    // Keeps the cursor above the location circles, which lie at -50.
    m_cursorCircle->setZValue(100);
    if (Survey *control = PageModel::survey()) {
        connect(control, &Survey::started, this, &SurveyWidget::surveyStarted);
        // The old circles and dots go when the next assessment starts, not when one finishes, so a
        // finished one stays on view.
        connect(control, &Survey::started, this, &SurveyWidget::clearLocations);
        connect(control, &Survey::started, this, &SurveyWidget::clearElements);
        connect(control, &Survey::measured, this, &SurveyWidget::measured);
        connect(control, &Survey::finished, this, &SurveyWidget::surveyStopped);
        Feedback *feedback = control->feedback();
        connect(feedback, &Feedback::locationsUpdated, this, &SurveyWidget::locationsUpdated);
        connect(feedback, &Feedback::elementsUpdated, this, &SurveyWidget::elementsUpdated);
        connect(feedback, &Feedback::lastElementRemoved, this, &SurveyWidget::lastElementRemoved);
        connect(feedback, &Feedback::cleared, this, &SurveyWidget::clearElements);
    }
}

// Deleting an item takes it out of its scene.
SurveyWidget::~SurveyWidget()
{
    qDeleteAll(m_locationItems);
    qDeleteAll(m_elementItems);
    delete m_cursorCircle;
}

qreal SurveyWidget::influenceRadius() const
{
    const Area *area = sceneArea();
    // A radius of influence of 10 at a drawing scale of 5 gives 50 pixels.
    return area ? area->radiusOfInfluence() * area->drawingScale() : 0;
}

void SurveyWidget::takeItemsFrom(AreaScene *scene)
{
    // A scene deletes the items it still holds; removeItem hands the cursor circle back to this
    // widget, so it can join the next scene.
    if (m_cursorCircle->scene() == scene)
        scene->removeItem(m_cursorCircle);
    for (QList<QGraphicsEllipseItem *> *items : {&m_locationItems, &m_elementItems}) {
        for (auto it = items->begin(); it != items->end();) {
            if ((*it)->scene() == scene) {
                // Deleted here and dropped from the list at once, so that no pointer to an item of
                // the departing scene remains.
                delete *it;
                it = items->erase(it);
            } else {
                ++it;
            }
        }
    }
    // The counters must match what is left, or the next update would skip entries or draw them
    // twice.
    m_locationCount = m_locationItems.size();
    m_elementCount = m_elementItems.size();
}

void SurveyWidget::unwatch(Area *area)
{
    if (!area)
        return;
    disconnect(area, &Area::scaleChanged, this, &SurveyWidget::resizeCursor);
    disconnect(area, &Area::radiusChanged, this, &SurveyWidget::resizeCursor);
    // The circle leaves the old scene with its ownership returned, ready for watch to add it to
    // another.
    if (m_cursorCircle->scene())
        m_cursorCircle->scene()->removeItem(m_cursorCircle);
}

void SurveyWidget::watch(Area *area)
{
    if (!area || !qobject_cast<AreaScene *>(scene()))
        return;
    m_cursorCircle->setRect(circleRect(influenceRadius()));
    connect(area, &Area::scaleChanged, this, &SurveyWidget::resizeCursor);
    connect(area, &Area::radiusChanged, this, &SurveyWidget::resizeCursor);
    scene()->addItem(m_cursorCircle);
}

void SurveyWidget::resizeCursor()
{
    m_cursorCircle->setRect(circleRect(influenceRadius()));
    resizeItems();
}

void SurveyWidget::resizeItems()
{
    const qreal radius = influenceRadius();
    for (QGraphicsEllipseItem *item : qAsConst(m_locationItems))
        item->setRect(circleRect(radius));
    // A dot has a tenth of the circle's radius: 5 pixels for a circle of 50.
    for (QGraphicsEllipseItem *item : qAsConst(m_elementItems))
        item->setRect(circleRect(radius / 10));
}

void SurveyWidget::movedTo(const QPoint &position)
{
    // While a cycle runs the circle marks where its result goes.
    if (!scene() || m_marking)
        return;
    // The position is followed between assessments too, but only a running one makes the circle
    // visible.
    m_cursorCircle->setPos(mapToScene(position));
    if (m_surveying)
        m_cursorCircle->show();
}

void SurveyWidget::leaveEvent(QEvent *event)
{
    // While a cycle runs the circle marks its spot and stays visible even with the mouse outside.
    if (!m_marking)
        m_cursorCircle->hide();
    AreaWidget::leaveEvent(event);
}

void SurveyWidget::mouseReleased(QMouseEvent *event)
{
    Survey *control = PageModel::survey();
    if (event->button() != Qt::LeftButton || !control || !control->isActive() || !scene())
        return;
    // Refused before a Location is created, so there is nothing to free on this path.
    if (control->isMeasuring()) {
        Warning() << "A measurement is running: click the next location when it has finished.";
        return;
    }
    // The survey takes the location only when it starts a cycle with it.
    const QPointF spot = mapToScene(event->pos());
    auto *location = new Location(spot, nullptr);
    const int cycle = control->cycle();
    control->measure(location);
    // An unchanged cycle number means that measure started nothing, so the location still belongs
    // to this function. When the number has gone from 2 to 3, the survey holds it.
    if (control->cycle() == cycle) {
        delete location;
        return;
    }
    setCursor(Qt::WaitCursor);
    m_marking = true;
    // Set directly, since movedTo ignores positions once m_marking is true.
    m_cursorCircle->setPos(spot);
    const QColor grey(128, 128, 128, 128);
    m_cursorCircle->setBrush(grey);
    m_cursorCircle->setPen(QPen(grey));
}

void SurveyWidget::measured(int)
{
    QApplication::beep();
    // Lets movedTo move the circle again.
    m_marking = false;
    setCursor(Qt::CrossCursor);
    m_cursorCircle->setBrush(Qt::NoBrush);
    m_cursorCircle->setPen(QPen(Qt::black));
}

void SurveyWidget::surveyStarted()
{
    m_surveying = true;
}

void SurveyWidget::surveyStopped()
{
    m_surveying = false;
    m_marking = false;
    m_cursorCircle->hide();
    // A cycle the finish cut short never reports back.
    setCursor(Qt::CrossCursor);
    m_cursorCircle->setBrush(Qt::NoBrush);
    m_cursorCircle->setPen(QPen(Qt::black));
}

QGraphicsEllipseItem *SurveyWidget::addCircle(const QPointF &position, qreal radius, const QColor &colour, qreal z)
{
    auto *item = new QGraphicsEllipseItem(circleRect(radius));
    item->setPos(position);
    item->setZValue(z);
    item->setBrush(colour);
    item->setPen(QPen(colour));
    scene()->addItem(item);
    return item;
}

void SurveyWidget::locationsUpdated()
{
    Survey *control = PageModel::survey();
    if (!control || !scene())
        return;
    // With two circles drawn the range starts at index 2, so a third location adds one circle and
    // leaves the others alone.
    const LocationList locations = control->feedback()->locationsRange(m_locationCount, -1);
    for (const Location *location : locations)
        m_locationItems << addCircle(location->point(), influenceRadius(), QColor(0, 0, 255, 25), -50);
    m_locationCount += locations.size();
}

void SurveyWidget::elementsUpdated()
{
    Survey *control = PageModel::survey();
    if (!control || !scene())
        return;
    const ElementList elements = control->feedback()->elementsRange(m_elementCount, -1);
    for (const Element *element : elements) {
        // An unmeasured value is no failure: it keeps a grey of its own.
        const QColor colour = element->isValue() ? element->color(0.8) : QColor(25, 25, 25, 100);
        // The negated quality is the stacking order: where dots overlap, the one with the lower
        // quality lies on top.
        QGraphicsEllipseItem *dot = addCircle(element->location().point(), influenceRadius() / 10, colour, -element->quality());
        dot->setToolTip(element->text());
        m_elementItems << dot;
    }
    m_elementCount += elements.size();
}

// Despite its name this takes away the last location circle and leaves the dots alone. The counter
// goes down with it, from 3 to 2 for example, so that the next location is drawn in the freed
// place.
void SurveyWidget::lastElementRemoved()
{
    if (m_locationItems.isEmpty())
        return;
    delete m_locationItems.takeLast();
    --m_locationCount;
}

// Also runs when the feedback is cleared. With the counter back at 0 the next elementsUpdated
// draws the elements from the first one on.
void SurveyWidget::clearElements()
{
    qDeleteAll(m_elementItems);
    m_elementItems.clear();
    m_elementCount = 0;
}

void SurveyWidget::clearLocations()
{
    qDeleteAll(m_locationItems);
    m_locationItems.clear();
    m_locationCount = 0;
}

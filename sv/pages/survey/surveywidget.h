#pragma once

#include "pagekit/areawidget.h"

#include <QList>

class AreaScene;
class QGraphicsEllipseItem;
class Survey;

// The Survey page's view: a cursor circle of the radius of influence; a left click
// while an assessment runs measures there. Measured locations stay as translucent
// circles, the live feedback's grades as small coloured dots.
class SurveyWidget : public AreaWidget
{
    Q_OBJECT
public:
    explicit SurveyWidget(QWidget *parent = nullptr);
    ~SurveyWidget() override;

    QGraphicsEllipseItem *cursorCircle() const { return m_cursorCircle; }
    QList<QGraphicsEllipseItem *> locationItems() const { return m_locationItems; }
    QList<QGraphicsEllipseItem *> elementItems() const { return m_elementItems; }

    void unwatch(Area *area) override;
    void watch(Area *area) override;
    void mouseReleased(QMouseEvent *event) override;
    void resizeItems() override;
    void movedTo(const QPoint &position) override;
    // The scene is going with its area: the cursor comes back, the others go with it.
    void takeItemsFrom(AreaScene *scene);

private slots:
    void surveyStarted();
    void surveyStopped();
    void locationsUpdated();
    void elementsUpdated();
    void lastElementRemoved();
    void clearElements();
    void measured(int cycle);
    void clearLocations();
    void resizeCursor();

protected:
    void leaveEvent(QEvent *event) override;

private:
    // The radius of influence in drawing pixels; 0 without an area.
    qreal influenceRadius() const;
    QGraphicsEllipseItem *addCircle(const QPointF &position, qreal radius, const QColor &colour, qreal z);

    QList<QGraphicsEllipseItem *> m_locationItems;
    QGraphicsEllipseItem *m_cursorCircle;
    int m_locationCount = 0;
    int m_elementCount = 0;
    QList<QGraphicsEllipseItem *> m_elementItems;
    bool m_surveying = false;
    // The cursor circle stays at the location of the cycle this view started.
    bool m_marking = false;
};

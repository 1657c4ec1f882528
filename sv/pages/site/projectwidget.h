#pragma once

#include "document/area.h"
#include "pagekit/areawidget.h"

class AreaScene;
class DrawingLoader;
class QGraphicsEllipseItem;
class QGraphicsLineItem;
class ScaleEntry;

// The Site page's view: the drawing with the set-scale line and the movable circle of
// the radius of influence. It writes only to the area of its current scene.
class ProjectWidget : public AreaWidget
{
    Q_OBJECT
public:
    explicit ProjectWidget(QWidget *parent = nullptr);
    ~ProjectWidget() override;

    ScaleEntry *panel() const { return m_panel; }
    DrawingLoader *loader() const { return m_loader; }
    QGraphicsLineItem *scaleLine() const { return m_scaleLine; }
    QGraphicsEllipseItem *influenceCircle() const { return m_influenceCircle; }

    void unwatch(Area *area) override;
    void watch(Area *area) override;
    void mouseReleased(QMouseEvent *event) override;
    void movedTo(const QPoint &position) override;
    // The scene is going with its area: its items are taken back first.
    void takeItemsFrom(AreaScene *scene);

public slots:
    // A drawing that cannot be read is reported and leaves the area as it was.
    void loadDrawing(const QString &path);

private slots:
    void onInfluenceChanged(qreal influence);
    void updateInfluenceCircle();
    void setSettingScale(bool settingScale);

private:
    void completeScaleLine(const QPointF &end);
    void runScaleDialog();

    DrawingLoader *m_loader;
    ScaleEntry *m_panel;
    bool m_settingScale = false;
    bool m_lineStarted = false;
    QGraphicsLineItem *m_scaleLine;
    QGraphicsEllipseItem *m_influenceCircle;
};

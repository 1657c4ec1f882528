#pragma once

#include "areasource.h"
#include "areawidget.h"
#include "document/area.h"
#include "modewindow.h"

#include <QHash>
#include <QPointer>

class AreaScene;

// A page that shows the area the survey has chosen. It keeps one scene per area so
// switching areas swaps scenes; a scene goes when its area does.
class AreaWindow : public ModeWindow, public AreaSource
{
    Q_OBJECT
public:
    explicit AreaWindow(const QString &title);
    ~AreaWindow() override;

    // Makes the view the page's centre and gives it the watched area's scene.
    void setAreaWidget(AreaWidget *widget);
    AreaWidget *areaWidget() const { return m_widget; }
    Area *area() const override { return m_area; }
    // None for an area this window never watched or whose scene was dropped.
    AreaScene *sceneOf(Area *area) const { return m_scenes.value(area); }

public slots:
    void watch(Area *area);

protected:
    // Called with the area being left (maybe none) and with the new one (maybe none).
    virtual void unwatchArea(Area *area);
    virtual void watchArea(Area *area);
    // Called just before the scene of a destroyed area is deleted with the items it
    // still holds: a page takes back the items it keeps elsewhere.
    virtual void sceneDropped(AreaScene *scene);

private:
    void dropScene(QObject *area);

    // Keyed by the object, not the area: a dying area is no longer an Area.
    QHash<const QObject *, AreaScene *> m_scenes;
    QPointer<Area> m_area;
    QPointer<AreaWidget> m_widget;
};

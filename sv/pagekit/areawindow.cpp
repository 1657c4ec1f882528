/*
 * Follows the survey's current area and shows it in the page's view. A switch has a fixed order:
 * the old area is unhooked, the scene of the new one is found or built, the view receives it, and
 * only then do watchArea and the view's watch run, so overrides find the scene in place.
 */
#include "areawindow.h"

#include "app/survey.h"
#include "areascene.h"
#include "areawidget.h"
#include "document/area.h"
#include "pagemodel.h"

AreaWindow::AreaWindow(const QString &title) : ModeWindow(title)
{
    if (Survey *survey = PageModel::survey())
        connect(survey, &Survey::areaChanged, this, &AreaWindow::watch);
}

AreaWindow::~AreaWindow()
{
    // The view first: a page's view deletes the items it keeps while their scenes live.
    delete m_widget.data();
    qDeleteAll(m_scenes);
}

void AreaWindow::setAreaWidget(AreaWidget *widget)
{
    m_widget = widget;
    // Gives the view no scene while no area is watched; the next watch supplies one.
    widget->setScene(m_scenes.value(m_area));
    setCentralWidget(widget);
}

void AreaWindow::watch(Area *area)
{
    Area *old = m_area;
    if (old && m_widget)
        disconnect(old, &Area::drawingNameChanged, m_widget, &AreaWidget::setDrawingName);
    // The old area is null on the first watch and also after its destruction, as m_area is a
    // QPointer.
    unwatchArea(old);
    if (m_widget)
        m_widget->unwatch(old);

    m_area = area;
    if (area && !m_scenes.contains(area)) {
        m_scenes.insert(area, new AreaScene(area));
        // Keyed by address: a later area may be born where this one died.
        connect(area, &QObject::destroyed, this, &AreaWindow::dropScene);
    }
    if (m_widget) {
        m_widget->setScene(m_scenes.value(area));
        if (area) {
            m_widget->setDrawingName(area->drawingName());
            connect(area, &Area::drawingNameChanged, m_widget, &AreaWidget::setDrawingName);
        }
    }
    watchArea(area);
    if (m_widget)
        m_widget->watch(area);
}

void AreaWindow::dropScene(QObject *area)
{
    // Taken out of the hash first, so sceneOf no longer finds the scene while sceneDropped runs.
    AreaScene *scene = m_scenes.take(area);
    if (!scene)
        return;
    if (m_widget && m_widget->scene() == scene)
        m_widget->setScene(nullptr);
    sceneDropped(scene);
    delete scene;
}

void AreaWindow::unwatchArea(Area *) {}
void AreaWindow::watchArea(Area *) {}
void AreaWindow::sceneDropped(AreaScene *) {}

/*
 * Puts the drawing in the window and its panel in a dock that moves between left and right but
 * cannot be closed or floated. A dropped scene first gives back the widget's items.
 */
#include "projectwindow.h"

#include "projectwidget.h"
#include "scaleentry.h"

#include <QDockWidget>

ProjectWindow::ProjectWindow() : AreaWindow(QStringLiteral("Site")), m_projectWidget(new ProjectWidget(this))
{
    setAreaWidget(m_projectWidget);
    auto *dock = new QDockWidget(QStringLiteral("Site Configuration"), this);
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dock->setWidget(m_projectWidget->panel());
    addDockWidget(Qt::LeftDockWidgetArea, dock);
}

void ProjectWindow::sceneDropped(AreaScene *scene)
{
    m_projectWidget->takeItemsFrom(scene);
}

/*
 * Builds the menus from actions that the current SvUserInterface looks up by name, so that object
 * has to exist before the menu bar is made. The object names given to the menus are what the main
 * window finds them by, and two of the Help actions are passed on as signals for the window to
 * handle.
 */
#include "mainmenu.h"

#include "svuserinterface.h"

#include <QMenu>

MainMenu::MainMenu(QWidget *parent) : QMenuBar(parent)
{
    SvUserInterface *ui = SvUserInterface::current();
    auto addMenu = [&](const QString &title, const QString &name, const QStringList &actions) {
        // Qualified, because the lambda has the same name as the inherited method.
        QMenu *menu = QMenuBar::addMenu(title);
        menu->setObjectName(name);
        for (const QString &action : actions)
            menu->addAction(ui->findAction(action));
        return menu;
    };
    addMenu(QStringLiteral("&File"), QStringLiteral("fileMenu"),
            {QStringLiteral("newProjectAction"), QStringLiteral("openProjectAction"),
             QStringLiteral("saveProjectAction"), QStringLiteral("saveProjectAsAction")});
    // Hiding the menu's own action takes its title off the bar while the menu object stays
    // available.
    addMenu(QStringLiteral("&Assessment"), QStringLiteral("assessmentMenu"),
            {QStringLiteral("removeLastMeasurementAction")})
        ->menuAction()->setVisible(false);
    addMenu(QStringLiteral("A&nalysis"), QStringLiteral("analysisMenu"),
            {QStringLiteral("showCycleAction"), QStringLiteral("showPathAction")})
        ->menuAction()->setVisible(false);
    addMenu(QStringLiteral("&Help"), QStringLiteral("helpMenu"),
            {QStringLiteral("documentationAction"), QStringLiteral("scriptConsoleAction"), QStringLiteral("aboutAction")});
    connect(ui->findAction(QStringLiteral("documentationAction")), &QAction::triggered, this,
            &MainMenu::documentation);
    connect(ui->findAction(QStringLiteral("aboutAction")), &QAction::triggered, this, &MainMenu::about);
}

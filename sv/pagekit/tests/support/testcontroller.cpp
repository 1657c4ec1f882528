/*
 * Stands in for the real controller: its named zoom actions lead to the base class's zoom signals,
 * and findAction() reads the hash that addAction() fills.
 */
#include "testcontroller.h"

#include <QAction>
#include <QDir>

TestController::TestController() : m_window(new QMainWindow), m_defaultDirectory(QDir::homePath())
{
    connect(addAction(QStringLiteral("zoomAllAction")), &QAction::triggered, this, [this] {
        ++zoomAllCount;
        emit zoomAll();
    });
    connect(addAction(QStringLiteral("zoomInAction")), &QAction::triggered, this, &PageController::zoomIn);
    connect(addAction(QStringLiteral("zoomOutAction")), &QAction::triggered, this, &PageController::zoomOut);
}

TestController::~TestController()
{
    delete m_window;
}

QAction *TestController::addAction(const QString &objectName)
{
    // The controller is the parent and deletes the action; adding a name twice makes findAction()
    // return the later one.
    auto *action = new QAction(objectName, this);
    action->setObjectName(objectName);
    m_actions.insert(objectName, action);
    return action;
}

QAction *TestController::findAction(const QString &objectName) const
{
    return m_actions.value(objectName);
}

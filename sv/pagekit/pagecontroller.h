#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMainWindow;

// The face of the user-interface controller that the pages see: its program-wide
// actions by object name, the folder file dialogs start in, and the zoom commands.
class PageController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The start-up sequence, run once by the application object.
    virtual void initialise() = 0;
    virtual QMainWindow *mainWindow() const = 0;
    // None when there is no action of that name.
    virtual QAction *findAction(const QString &objectName) const = 0;
    virtual QString defaultDirectory() = 0;

signals:
    void zoomAll();
    void zoomIn();
    void zoomOut();
};

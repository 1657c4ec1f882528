#pragma once

#include <QMainWindow>

// One page of the main window's stack. Pages replace the placeholder group box and
// override leave() to react to being left.
class ModeWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit ModeWindow(const QString &title);

    // No context menu for tool bars and docks.
    QMenu *createPopupMenu() override;
    virtual void leave();
};

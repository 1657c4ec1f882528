#pragma once

#include <QAction>

class ModeWindow;
class QMenu;

// A mode button: checkable, in a bold font two points larger than an action's.
class ModeAction : public QAction
{
    Q_OBJECT
public:
    ModeAction(const QIcon &icon, const QString &text);
};

// One page of the main window with its button and its own menu, if any. Each page
// derives its own record that fills these in.
struct Mode
{
    ModeWindow *window = nullptr;
    ModeAction *action = nullptr;
    QMenu *menu = nullptr;
    bool hidesDocks = false;

    Mode() = default;
    virtual ~Mode() = default;
    Mode(const Mode &) = delete;
    Mode &operator=(const Mode &) = delete;

    // Shows the page's menu in the menu bar.
    void activate();
    // Tells the page it is left, unchecks its button and hides its menu.
    void deactivate();
};

/*
 * Shows a page's menu on entry; on leaving, tells the window first, then unchecks the button and
 * hides the menu. Parts a page lacks are skipped.
 */
#include "mode.h"

#include "modewindow.h"

#include <QFont>
#include <QMenu>

ModeAction::ModeAction(const QIcon &icon, const QString &text) : QAction(icon, text, nullptr)
{
    setCheckable(true);
    QFont bold = font();
    bold.setWeight(75);
    bold.setPointSizeF(bold.pointSizeF() + 2);
    setFont(bold);
}

void Mode::activate()
{
    if (menu)
        menu->menuAction()->setVisible(true);
}

void Mode::deactivate()
{
    if (window)
        window->leave();
    if (action)
        action->setChecked(false);
    if (menu)
        menu->menuAction()->setVisible(false);
}

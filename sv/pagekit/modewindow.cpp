/*
 * Gives a page its title, a placeholder centre and do-nothing defaults.
 */
#include "modewindow.h"

#include <QGroupBox>

ModeWindow::ModeWindow(const QString &title)
{
    setWindowTitle(title);
    setCentralWidget(new QGroupBox(title));
}

QMenu *ModeWindow::createPopupMenu()
{
    return nullptr;
}

void ModeWindow::leave() {}

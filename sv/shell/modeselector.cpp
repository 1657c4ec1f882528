/*
 * Switches between modes and fills the tool bar with their actions. Each mode's action leads to
 * triggered(), which looks up its mode, swaps it with the current one and announces the change.
 * The modes belong to this object and are deleted with it, while the bar is held by a guarded
 * pointer and may go earlier.
 */
#include "modeselector.h"

#include "pagekit/mode.h"

#include <QActionGroup>
#include <QToolBar>

// An index into m_modes, so it holds only while the third addMode() call brings the Survey mode.
static const int surveyModeIndex = 2;

ModeSelector::ModeSelector() = default;

ModeSelector::~ModeSelector()
{
    qDeleteAll(m_modes);
}

void ModeSelector::addMode(Mode *mode)
{
    connect(mode->action, &QAction::triggered, this, &ModeSelector::triggered);
    m_modes.append(mode);
}

QToolBar *ModeSelector::toolBar()
{
    if (!m_toolBar) {
        m_toolBar = new QToolBar;
        m_toolBar->setWindowTitle(QStringLiteral("Mode Selector"));
        m_toolBar->setObjectName(QStringLiteral("modeSelectorToolBar"));
        m_toolBar->setIconSize(QSize(48, 48));
        m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        m_toolBar->setFloatable(false);
        connect(m_toolBar, &QToolBar::orientationChanged, this, &ModeSelector::onOrientationChanged);
    } else {
        // Emptied and refilled, so modes added since the last call get their buttons too.
        m_toolBar->clear();
    }
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < m_modes.size(); ++i) {
        if (i != surveyModeIndex)
            group->addAction(m_modes.at(i)->action);
    }
    for (Mode *mode : qAsConst(m_modes))
        m_toolBar->addAction(mode->action);
    return m_toolBar;
}

void ModeSelector::triggered()
{
    Mode *found = nullptr;
    for (Mode *mode : qAsConst(m_modes)) {
        if (mode->action == sender())
            found = mode;
    }
    // A second click on the current mode neither deactivates nor activates it again.
    if (!found || found == m_current)
        return;
    if (m_current)
        m_current->deactivate();
    // Set before activate(), so current() already names the new mode while it starts.
    m_current = found;
    m_current->activate();
    emit modeChanged(m_current);
}

void ModeSelector::onOrientationChanged(Qt::Orientation orientation)
{
    if (!m_toolBar || m_toolBar->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    m_toolBar->setToolButtonStyle(orientation == Qt::Horizontal ? Qt::ToolButtonTextBesideIcon
                                                                : Qt::ToolButtonTextUnderIcon);
}

void ModeSelector::allowModeChanges()
{
    if (m_toolBar) {
        for (QAction *action : m_toolBar->actions())
            action->setEnabled(true);
    }
}

void ModeSelector::disallowModeChanges()
{
    if (m_toolBar) {
        for (QAction *action : m_toolBar->actions())
            action->setEnabled(false);
    }
}

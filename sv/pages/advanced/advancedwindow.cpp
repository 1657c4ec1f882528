/*
 * Builds a window whose side dock drives a stack of five pages. One table ties each page to its
 * button text, icon, object name and display slot; the constructor turns each row into an action,
 * a tool button and a placeholder frame, and records the frame's stack index. A click triggers the
 * action, whose slot goes through displayPage to the stack. setPage later swaps a frame for the
 * real widget without disturbing the other indexes.
 */
#include "advancedwindow.h"

#include "pagekit/leavewarning.h"
#include "pagekit/themeicon.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QGroupBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct PageButton
{
    AdvancedWindow::Page page;
    // A line break here wraps the button's label; the frame's title gets a space instead, so
    // "Device\nConfiguration" is titled "Device Configuration".
    const char *text;
    const char *icon;
    const char *objectName;
    void (AdvancedWindow::*display)();
};

} // namespace

AdvancedWindow::AdvancedWindow() : ModeWindow(QStringLiteral("Configuration")), m_stack(new QStackedWidget(this))
{
    const PageButton buttons[] = {
        {ApplicationSlaPage, "Application SLAs", "network-transmit", "", &AdvancedWindow::displayTrafficSlaTable},
        {SignalSlaPage, "RF Signal SLAs", "network-wireless", "", &AdvancedWindow::displaySignalSlaTable},
        {EcosystemPage, "Ecosystem Types", "system-users", "", &AdvancedWindow::displayEcosystemSlaTable},
        {DeviceConfigurationPage, "Device\nConfiguration", "preferences-system-network", "svDeviceConfAction",
         &AdvancedWindow::displaySvDeviceConfiguration},
        {HotspotConfigurationPage, "Hotspot\nConfiguration", "preferences-system-sharing", "svHotspotConfAction",
         &AdvancedWindow::displaySvHotspotConfiguration},
    };

    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    auto *dock = new QDockWidget(QStringLiteral("Advanced"), this);
    dock->setObjectName(QStringLiteral("advancedDock"));
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto *buttonBox = new QWidget(dock);
    auto *column = new QVBoxLayout(buttonBox);
    for (const PageButton &button : buttons) {
        auto *action = new QAction(themeIcon(QLatin1String(button.icon)), QLatin1String(button.text), this);
        action->setObjectName(QLatin1String(button.objectName));
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, button.display);

        auto *tool = new QToolButton(buttonBox);
        tool->setAutoRaise(true);
        tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tool->setFixedWidth(168);
        tool->setDefaultAction(action);
        tool->setIconSize(QSize(48, 48));
        column->addWidget(tool);

        // Each slot holds a titled frame until its page is put in.
        auto *placeholder = new QGroupBox(QString(QLatin1String(button.text)).replace('\n', ' '));
        m_pageIndex.insert(button.page, m_stack->addWidget(placeholder));
    }
    column->addStretch();
    dock->setWidget(buttonBox);
    addDockWidget(Qt::LeftDockWidgetArea, dock);

    // setChecked does not emit triggered, so no display slot runs here and the stack is set to its
    // first page separately.
    group->actions().first()->setChecked(true);
    m_stack->setObjectName(QStringLiteral("AdvancedStackedWidget"));
    setCentralWidget(m_stack);
    m_stack->setCurrentIndex(0);
}

void AdvancedWindow::setPage(Page page, QWidget *widget)
{
    const int index = m_pageIndex.value(page);
    // Taking out the current widget makes the stack show another one, so whether this page was
    // shown is noted before the swap.
    const bool shown = m_stack->currentIndex() == index;
    QWidget *old = m_stack->widget(index);
    // The new widget pushes the old one a place on, and removing that one pulls the later pages
    // back. With index 2 the old widget moves to 3 and, once it is gone, the page that was at 3 is
    // there again, so m_pageIndex stays valid.
    m_stack->insertWidget(index, widget);
    m_stack->removeWidget(old);
    delete old;
    if (shown)
        m_stack->setCurrentIndex(index);
}

QWidget *AdvancedWindow::page(Page page) const
{
    return m_stack->widget(m_pageIndex.value(page));
}

void AdvancedWindow::leave()
{
    auto *stack = findChild<QStackedWidget *>(QStringLiteral("AdvancedStackedWidget"));
    // The enum value serves directly as the stack index, which holds while the constructor's table
    // keeps the enum's order. A placeholder is no LeaveWarning, so the cast gives null and nothing
    // is warned about.
    if (auto *ecosystem = dynamic_cast<LeaveWarning *>(stack ? stack->widget(EcosystemPage) : nullptr))
        ecosystem->leaveWarning();
}

void AdvancedWindow::displayTrafficSlaTable()
{
    displayPage(ApplicationSlaPage);
}

void AdvancedWindow::displaySignalSlaTable()
{
    displayPage(SignalSlaPage);
}

void AdvancedWindow::displayEcosystemSlaTable()
{
    displayPage(EcosystemPage);
}

void AdvancedWindow::displaySvDeviceConfiguration()
{
    displayPage(DeviceConfigurationPage);
}

void AdvancedWindow::displaySvHotspotConfiguration()
{
    displayPage(HotspotConfigurationPage);
}

void AdvancedWindow::displayPage(Page page)
{
    m_stack->setCurrentIndex(m_pageIndex.value(page));
}

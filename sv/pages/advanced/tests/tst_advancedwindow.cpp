// The Advanced page's frame: five tab-like buttons over a stack of page slots, and
// the warning its ecosystem page may give when the page is left.
#include "pagekit/leavewarning.h"
#include "pages/advanced/advancedwindow.h"
#include "testcontroller.h"

#include <QAction>
#include <QDockWidget>
#include <QGroupBox>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// An ecosystem page that counts the warnings it was asked for.
class CountingPage : public QWidget, public LeaveWarning
{
public:
    int warnings = 0;
    void leaveWarning() override { ++warnings; }
};

// The tests take a button's place in this list for the number of its page slot, so the order in
// which the dock holds its buttons matters. The pointers belong to the window and die with it.
QList<QToolButton *> buttons(AdvancedWindow &window)
{
    // The search starts at the dock's own widget: tool buttons elsewhere in the window stay out of
    // the list and cannot shift its numbers.
    auto *dock = window.findChild<QDockWidget *>();
    return dock->widget()->findChildren<QToolButton *>();
}

} // namespace

class TestAdvancedWindow : public QObject
{
    Q_OBJECT

private slots:
    void theFrameHasFiveTabButtonsOverFiveSlots()
    {
        AdvancedWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Configuration"));
        const QList<QToolButton *> all = buttons(window);
        QStringList texts;
        // Copies of one icon share a cache key, so five keys at the end mean that no two buttons
        // show the same picture.
        QSet<qint64> icons;
        for (QToolButton *button : all) {
            texts << button->text();
            QCOMPARE(button->width(), 168);
            QCOMPARE(button->iconSize(), QSize(48, 48));
            QVERIFY(button->autoRaise());
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            QVERIFY(button->defaultAction()->isCheckable());
            QVERIFY(!button->icon().isNull());
            icons.insert(button->icon().cacheKey());
        }
        QCOMPARE(texts, QStringList({"Application SLAs", "RF Signal SLAs", "Ecosystem Types", "Device\nConfiguration",
                                     "Hotspot\nConfiguration"}));
        QCOMPARE(icons.size(), 5);
        QVERIFY(all.first()->defaultAction()->isChecked());
        QVERIFY(window.findChild<QAction *>("svDeviceConfAction"));
        QVERIFY(window.findChild<QAction *>("svHotspotConfAction"));

        auto *dock = window.findChild<QDockWidget *>();
        QCOMPARE(dock->windowTitle(), QStringLiteral("Advanced"));
        // Movable alone: the dock can change sides but can be neither closed nor floated, so the
        // user cannot lose the buttons.
        QCOMPARE(dock->features(), QDockWidget::DockWidgetMovable);
        QCOMPARE(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        QCOMPARE(window.dockWidgetArea(dock), Qt::LeftDockWidgetArea);

        auto *stack = window.findChild<QStackedWidget *>("AdvancedStackedWidget");
        QVERIFY(stack);
        QCOMPARE(stack->count(), 5);
        QCOMPARE(stack->currentIndex(), 0);
    }

    void buttonsActLikeTabs()
    {
        AdvancedWindow window;
        auto *stack = window.findChild<QStackedWidget *>("AdvancedStackedWidget");
        const QList<QToolButton *> all = buttons(window);
        // The first page is shown at the start, so the order begins elsewhere and each click has
        // to change the page. It goes both up and down and visits all five slots.
        for (int index : {3, 1, 4, 0, 2}) {
            all.at(index)->click();
            QCOMPARE(stack->currentIndex(), index);
            for (int other = 0; other < all.size(); ++other)
                QCOMPARE(all.at(other)->isChecked(), other == index);
        }
    }

    void aPagePutInItsSlotReplacesThePlaceholder()
    {
        AdvancedWindow window;
        auto *stack = window.findChild<QStackedWidget *>("AdvancedStackedWidget");
        // The pointer clears itself when the widget is destroyed. No event loop runs between
        // setPage() and the check, so the old widget must be deleted at once; a deleteLater()
        // would fail here.
        QPointer<QWidget> placeholder = window.page(AdvancedWindow::SignalSlaPage);
        QVERIFY(qobject_cast<QGroupBox *>(placeholder));
        auto *signal = new QWidget;
        window.setPage(AdvancedWindow::SignalSlaPage, signal);
        QVERIFY(placeholder.isNull());
        QCOMPARE(window.page(AdvancedWindow::SignalSlaPage), signal);
        QCOMPARE(stack->indexOf(signal), 1);
        QCOMPARE(stack->count(), 5);
        // The page shown stays shown when its slot is filled.
        QCOMPARE(stack->currentIndex(), 0);
        // Now the slot being shown is filled. A stacked widget turns to another page when its
        // current one is removed, so the new page has to be made current again.
        auto *traffic = new QWidget;
        window.setPage(AdvancedWindow::ApplicationSlaPage, traffic);
        QCOMPARE(stack->currentWidget(), traffic);
    }

    void leavingAsksOnlyTheEcosystemPageForItsWarning()
    {
        AdvancedWindow window;
        auto *ecosystem = new CountingPage;
        window.setPage(AdvancedWindow::EcosystemPage, ecosystem);
        const QList<QToolButton *> all = buttons(window);
        // The clicks pass onto the ecosystem page and off it again, which must not count as
        // leaving. They end on the last button, so leave() has to ask the page while another one
        // is on top.
        for (QToolButton *button : all)
            button->click();
        QCOMPARE(ecosystem->warnings, 0);
        window.leave();
        QCOMPARE(ecosystem->warnings, 1);

        // A placeholder in the slot warns of nothing.
        AdvancedWindow empty;
        // There is nothing to compare: the call just has to return without taking the placeholder
        // for a page that can warn.
        empty.leave();
    }
};

SV_PAGE_TEST_MAIN(TestAdvancedWindow)
#include "tst_advancedwindow.moc"

// The Advanced page in the running program: its ecosystem types and device
// configuration pages are in their slots, and leaving the page with too many
// ecosystem clients warns, while the mode still changes.
#include "runningshell.h"

#include "app/model.h"
#include "document/config.h"
#include "document/ecosystemtype.h"
#include "document/project.h"
#include "pagekit/mode.h"
#include "pagekit/svapplication.h"
#include "pages/advanced/advancedwindow.h"
#include "pages/advanced/deviceconfigwidget.h"
#include "pages/ecosystemtypes/ecosystemmodel.h"
#include "pages/ecosystemtypes/ecosystemwidget.h"
#include "shell/mainwindow.h"
#include "shell/modeselector.h"

#include <QDockWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

class TestAdvancedPage : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<RunningShell> m_shell;
    Mode *mode(int index) { return m_shell->window->modeSelector()->modes().at(index); }
    AdvancedWindow *advanced() { return static_cast<AdvancedWindow *>(mode(5)->window); }
    void clickMode(int index)
    {
        auto *modes = m_shell->window->findChild<QToolBar *>(QStringLiteral("modeSelectorToolBar"));
        QTest::mouseClick(modes->widgetForAction(mode(index)->action), Qt::LeftButton);
    }
    // The first ecosystem type's rows get these golden client counts.
    void setCounts(const QStringList &counts)
    {
        const QList<EcosystemDetail *> rows =
            m_shell->model->project()->firstConfig()->ecosystemTypes().first()->details();
        for (int row = 0; row < rows.size(); ++row)
            rows.at(row)->setTargetClient(counts.value(row, QStringLiteral("0")));
    }

private slots:
    void init() { m_shell.reset(new RunningShell); }
    void cleanup() { m_shell.reset(); }

    void thePagesAreInTheirSlots()
    {
        QVERIFY(qobject_cast<EcosystemWidget *>(advanced()->page(AdvancedWindow::EcosystemPage)));
        QVERIFY(qobject_cast<DeviceConfigWidget *>(advanced()->page(AdvancedWindow::DeviceConfigurationPage)));
        auto *ecosystem = static_cast<EcosystemWidget *>(advanced()->page(AdvancedWindow::EcosystemPage));
        QVERIFY(ecosystem->model()->rowCount() > 0);
    }

    void sixtyFourClientsLeaveQuietly()
    {
        setCounts({"30", "20", "14"});
        clickMode(5);
        clickMode(0);
        QCOMPARE(m_shell->window->stack()->currentIndex(), 0);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void sixtyFiveWarnOnLeavingButNotBetweenInnerPages()
    {
        setCounts({"30", "20", "15"});
        clickMode(5);
        // A warning here would block the click.
        // The five tab buttons of the dock (the pages' own tool buttons stay untouched).
        for (QToolButton *button : advanced()->findChild<QDockWidget *>()->widget()->findChildren<QToolButton *>())
            button->click();

        QString text;
        answerMessageBox(QMessageBox::Ok, &text);
        clickMode(3);
        QVERIFY(text.startsWith("It is not recommended to use more than 64 ecosystem clients."));
        QCOMPARE(m_shell->window->stack()->currentIndex(), 3);
        QVERIFY(mode(3)->action->isChecked());
    }
};

SV_SHELL_TEST_MAIN(TestAdvancedPage)
#include "tst_advancedpage.moc"

// The main window as the engineer meets it: actions, menus, modes, the notices
// dock and the dialog of Strong notices.
#include "runningshell.h"

#include "app/model.h"
#include "app/survey.h"
#include "base/notice.h"
#include "document/area.h"
#include "document/config.h"
#include "document/location.h"
#include "document/project.h"
#include "document/site.h"
#include "pagekit/mode.h"
#include "pagekit/modewindow.h"
#include "pagekit/svapplication.h"
#include "shell/autosavefile.h"
#include "shell/mainwindow.h"
#include "shell/modeselector.h"
#include "shell/noticemodel.h"
#include "shell/noticewidget.h"
#include "shell/userinterface.h"
#include "shell/warningmessage.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>

// Drives a whole running shell from outside and reads the result from its actions, pages, docks
// and notice list. QtTest calls init() before and cleanup() after each test row, so m_shell is new
// each time, while m_opened and the stored settings live on. Input arrives as mouse clicks, as
// Survey signals emitted by hand in place of a real measurement, or as notices. A modal dialog
// blocks the call that opens it, so its answer has to be queued with answerNextDialog() before
// that call.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each row of a data table, so no row sees actions or pages
    // that an earlier row has changed.
    void init() { m_shell.reset(new RunningShell); }
    // Ends the shell after a failed test too. Settings are not part of it, so a test that depends
    // on a stored key has to remove that key itself.
    void cleanup() { m_shell.reset(); }

    void actionsHaveTheirNamesTextsAndStates_data();
    void actionsHaveTheirNamesTextsAndStates();
    void menusHoldTheirActions();
    void toolBarsHoldTheirActions();
    void everyIconIsDistinct();
    void startShowsTheSitePage();
    void modeButtonsSwitchPagesAndMenus();
    void clickingTheCurrentPageChangesNothing();
    void measuringDisablesEveryModeButton();
    void anAssessmentDisablesNewAndOpen();
    void actionsFollowTheAssessment_data();
    void actionsFollowTheAssessment();
    void anAssessmentIsAutosavedAfterMeasurementsOnly();
    void removeLastMeasurementTakesBackTheLastCycle();
    void theNotificationsDockCannotBeClosed();
    void noticesAreListedNewestLast();
    void strongOnceNoticeCanBeSilenced();
    void strongNoticeWithoutOnceShowsNoBox();
    void strongOnceNoticeWithoutIdIsShownEveryTime();
    void helpFileIsTheLastOneFound();
    void helpGuideIsBuiltBesideTheProgram();
    void helpActionOpensTheGuideOrNamesIt();

public slots:
    // Stands in for the desktop's handler of file addresses.
    void openFileUrl(const QUrl &url) { m_opened << url; }

private:
    // Addresses in the order the handler received them. Nothing clears the list, so a second test
    // using it would have to empty it first.
    QList<QUrl> m_opened;
    // Gives null for an unknown name, as the first test checks with "noSuchAction". The callers
    // use the result directly, so a renamed action stops the test at its first use.
    QAction *action(const char *name) { return m_shell->ui->findAction(QString::fromLatin1(name)); }
    // Searches by object name below the menu bar. The File and Help menus are reached by their
    // position instead.
    QMenu *menu(const char *name) { return m_shell->window->menuBar()->findChild<QMenu *>(QString::fromLatin1(name)); }
    // The index is also the page's index in the window's stack: 0 is Site, 2 the Survey page, 3
    // Analysis, 4 Report and 5 Advanced. at() demands an index inside the list.
    Mode *mode(int index) { return m_shell->window->modeSelector()->modes().at(index); }
    void post(Notice::Types types, const QString &id, const QString &text) { Notify(types, id) << text; }
    std::unique_ptr<RunningShell> m_shell;
};

// QtTest pairs this table with the test of the same name and runs that test once per row. The
// expected states are those of a fresh start with no assessment running.
void TestMainWindow::actionsHaveTheirNamesTextsAndStates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasIcon");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checkable");
    // An empty shortcut column means that the action must have none.
    QTest::newRow("new") << "newProjectAction"
                         << "New Project" << true << "" << true << false;
    QTest::newRow("open") << "openProjectAction"
                          << "Open Project" << true << "" << true << false;
    QTest::newRow("save") << "saveProjectAction"
                          << "Save Project" << true << "" << true << false;
    QTest::newRow("save as") << "saveProjectAsAction"
                             << "Save Project As" << true << "" << true << false;
    QTest::newRow("zoom all") << "zoomAllAction"
                              << "Zoom to Fit" << true << "" << true << false;
    QTest::newRow("zoom in") << "zoomInAction"
                             << "Zoom In" << true << "" << true << false;
    QTest::newRow("zoom out") << "zoomOutAction"
                              << "Zoom Out" << true << "" << true << false;
    // The one action here that starts disabled: there is no measurement to take back until an
    // assessment runs.
    QTest::newRow("remove last") << "removeLastMeasurementAction"
                                 << "Remove Last Measurement" << false << "" << false << false;
    // For a checkable row the test also demands that the action starts checked; there is no column
    // for that.
    QTest::newRow("cycles") << "showCycleAction"
                            << "Show Cycle Numbers" << false << "" << true << true;
    QTest::newRow("path") << "showPathAction"
                          << "Show Path" << false << "" << true << true;
    QTest::newRow("report") << "generateReportAction"
                            << "Generate Report" << true << "" << true << false;
    QTest::newRow("export") << "exportDataAction"
                            << "Export Data" << true << "" << true << false;
    // text() returns the mnemonic mark as well, so the "&" belongs to the expected string.
    QTest::newRow("help") << "documentationAction"
                          << "Sitrova &Help..." << false << "" << true << false;
    QTest::newRow("about") << "aboutAction"
                           << "&About" << false << "" << true << false;
    // One shortcut of two chords, not two alternatives: Ctrl+Alt+F5 is pressed first, then
    // Ctrl+Shift+C. The two rows below share the first chord, so the second one has to differ.
    QTest::newRow("script console") << "scriptConsoleAction"
                                    << "Script &Console..." << false << "Ctrl+Alt+F5, Ctrl+Shift+C" << true << false;
    QTest::newRow("dev load") << "devLoadAction"
                              << "Dev Load" << false << "Ctrl+Alt+F5, Ctrl+Shift+L" << true << false;
    QTest::newRow("dev save") << "devSaveAction"
                              << "Dev Save" << false << "Ctrl+Alt+F5, Ctrl+Shift+S" << true << false;
}

void TestMainWindow::actionsHaveTheirNamesTextsAndStates()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QAction *found = m_shell->ui->findAction(name);
    QVERIFY(found);
    QCOMPARE(found->text(), text);
    // QTEST compares the value with the named column of the current row, which is why these
    // columns need no QFETCH.
    QTEST(!found->icon().isNull(), "hasIcon");
    QTEST(found->shortcut().toString(), "shortcut");
    QTEST(found->isEnabled(), "enabled");
    QTEST(found->isCheckable(), "checkable");
    if (found->isCheckable())
        QVERIFY(found->isChecked());
    // Qt fires a shortcut only for an action that has been added to a widget. The two "Dev"
    // actions are in none of the menus and tool bars checked below, so the window itself has to
    // carry them.
    if (!found->shortcut().isEmpty()) {
        QCOMPARE(found->shortcutContext(), Qt::ApplicationShortcut);
        QVERIFY(m_shell->window->actions().contains(found));
    }
    QCOMPARE(m_shell->ui->findAction(QStringLiteral("noSuchAction")), nullptr);
}

// Object names in display order, with "-" for a separator. An expected list without "-" therefore
// also proves that the menu has no separators.
static QStringList names(const QList<QAction *> &actions)
{
    QStringList list;
    for (QAction *action : actions)
        list << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return list;
}

void TestMainWindow::menusHoldTheirActions()
{
    QStringList titles;
    for (QAction *entry : m_shell->window->menuBar()->actions())
        titles << entry->text();
    // actions() includes hidden entries, so Assessment and Analysis are listed here although both
    // are invisible at the start. Analysis takes "n" as its mnemonic because Assessment already
    // has "A".
    QCOMPARE(titles, QStringList({"&File", "&Assessment", "A&nalysis", "&Help"}));
    // File is fetched by its place in the bar, 0, and Help below by 3, so a menu inserted between
    // them shifts these lookups.
    QCOMPARE(names(m_shell->window->menuBar()->actions().at(0)->menu()->actions()),
             QStringList({"newProjectAction", "openProjectAction", "saveProjectAction", "saveProjectAsAction"}));
    QCOMPARE(names(menu("assessmentMenu")->actions()), QStringList({"removeLastMeasurementAction"}));
    QCOMPARE(names(menu("analysisMenu")->actions()), QStringList({"showCycleAction", "showPathAction"}));
    QCOMPARE(names(m_shell->window->menuBar()->actions().at(3)->menu()->actions()),
             QStringList({"documentationAction", "scriptConsoleAction", "aboutAction"}));
}

void TestMainWindow::toolBarsHoldTheirActions()
{
    auto *file = m_shell->window->findChild<QToolBar *>(QStringLiteral("fileToolBar"));
    auto *zoom = m_shell->window->findChild<QToolBar *>(QStringLiteral("zoomToolBar"));
    auto *modes = m_shell->window->findChild<QToolBar *>(QStringLiteral("modeSelectorToolBar"));
    // Stops here if a tool bar has lost its object name, before the pointers are used.
    QVERIFY(file && zoom && modes);
    QCOMPARE(names(file->actions()), QStringList({"newProjectAction", "openProjectAction", "saveProjectAction"}));
    QCOMPARE(names(zoom->actions()), QStringList({"zoomAllAction", "zoomInAction", "zoomOutAction"}));
    QCOMPARE(file->iconSize(), QSize(48, 48));
    QCOMPARE(modes->iconSize(), QSize(48, 48));
    QStringList texts;
    // Button texts are compared raw: "&&" is how Qt writes one visible ampersand.
    for (QAction *button : modes->actions())
        texts << button->text();
    // The Survey button is the start/stop toggle and says so.
    QCOMPARE(texts, QStringList({"Site", "Agents && Devices", "Start Assessment", "Analysis", "Report", "Advanced"}));
    QVERIFY(!modes->isFloatable());
    QCOMPARE(modes->windowTitle(), QStringLiteral("Mode Selector"));

    // The spy sits on the shell's signal, not on the action, so one click proves the whole way
    // from button through action to zoomIn. A count of 1 also rules out a double connection.
    QSignalSpy zoomed(m_shell->ui, &SvUserInterface::zoomIn);
    zoom->widgetForAction(action("zoomInAction"))->setFocus();
    QTest::mouseClick(zoom->widgetForAction(action("zoomInAction")), Qt::LeftButton);
    QCOMPARE(zoomed.count(), 1);
}

void TestMainWindow::everyIconIsDistinct()
{
    // The program's actions, the mode buttons, the Report page's own action and the
    // Advanced page's buttons and tool bars: each icon says what its action does, so
    // no two look alike.
    QList<QAction *> actions = m_shell->ui->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly);
    for (Mode *each : m_shell->window->modeSelector()->modes())
        actions << each->action;
    // Pages 4 and 5 are Report and Advanced. Their actions may lie at any depth, so this search is
    // recursive, unlike the one above.
    actions << m_shell->window->stack()->widget(4)->findChildren<QAction *>();
    actions << m_shell->window->stack()->widget(5)->findChildren<QAction *>();
    // Maps the encoded picture to the text of the first action that showed it, so a failure can
    // name both actions.
    QHash<QByteArray, QString> seen;
    int withIcons = 0;
    for (QAction *each : qAsConst(actions)) {
        // Actions without an icon have to be left out: they would all give the same empty picture
        // and be reported as duplicates.
        if (each->icon().isNull())
            continue;
        ++withIcons;
        QByteArray pixels;
        QBuffer buffer(&pixels);
        buffer.open(QIODevice::WriteOnly);
        // Compares what is drawn at 48 by 48, not the icon objects, so one picture loaded twice
        // under different names still counts as the same.
        each->icon().pixmap(48, 48).toImage().save(&buffer, "PNG");
        QVERIFY2(!seen.contains(pixels), qPrintable(each->text() + " looks like " + seen.value(pixels)));
        seen.insert(pixels, each->text());
    }
    // 9 program actions, 6 modes, "Assessment Information", 5 Advanced pages and the
    // application SLAs' 2 host-type commands.
    QCOMPARE(withIcons, 23);
}

void TestMainWindow::startShowsTheSitePage()
{
    QVERIFY(m_shell->window->isVisible());
    QCOMPARE(m_shell->window->stack()->currentIndex(), 0);
    QCOMPARE(m_shell->window->stack()->currentWidget()->windowTitle(), QStringLiteral("Site"));
    QVERIFY(mode(0)->action->isChecked());
    // A menu in the bar is shown or hidden through its menuAction(); isVisible() of the menu
    // itself would only tell whether it is popped open.
    QVERIFY(!menu("assessmentMenu")->menuAction()->isVisible());
    QVERIFY(!menu("analysisMenu")->menuAction()->isVisible());
    // A project without a file still gives the window a name to show. A saved one shows its file
    // name without folder and extension.
    QCOMPARE(m_shell->window->windowFilePath(), QStringLiteral("New Project"));
}

void TestMainWindow::modeButtonsSwitchPagesAndMenus()
{
    auto *modes = m_shell->window->findChild<QToolBar *>(QStringLiteral("modeSelectorToolBar"));
    QSignalSpy changed(m_shell->window->modeSelector(), &ModeSelector::modeChanged);
    // Clicks the real button instead of triggering the action, so the button's own check handling
    // takes part in the test.
    QTest::mouseClick(modes->widgetForAction(mode(3)->action), Qt::LeftButton);
    // Moving from page 0 to 3 unchecks one button and checks another, yet it must be reported as
    // one change.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_shell->window->stack()->currentIndex(), 3);
    QVERIFY(mode(3)->action->isChecked());
    QVERIFY(!mode(0)->action->isChecked());
    QVERIFY(menu("analysisMenu")->menuAction()->isVisible());
    QVERIFY(!menu("assessmentMenu")->menuAction()->isVisible());

    // From Analysis to Survey the two page menus change places: one must go as the other comes.
    QTest::mouseClick(modes->widgetForAction(mode(2)->action), Qt::LeftButton);
    QCOMPARE(m_shell->window->stack()->currentIndex(), 2);
    QVERIFY(menu("assessmentMenu")->menuAction()->isVisible());
    QVERIFY(!menu("analysisMenu")->menuAction()->isVisible());
    QVERIFY(!mode(3)->action->isChecked());

    // The Survey button is outside the exclusive group: leaving its page unchecks it.
    QTest::mouseClick(modes->widgetForAction(mode(5)->action), Qt::LeftButton);
    QCOMPARE(m_shell->window->stack()->currentIndex(), 5);
    QVERIFY(!mode(2)->action->isChecked());
    QVERIFY(!menu("assessmentMenu")->menuAction()->isVisible());
    // The notices dock belongs to the window, not to a page, so it is still there after all these
    // switches.
    QVERIFY(m_shell->window->findChild<QDockWidget *>(QStringLiteral("notifications"))->isVisible());
}

void TestMainWindow::clickingTheCurrentPageChangesNothing()
{
    auto *modes = m_shell->window->findChild<QToolBar *>(QStringLiteral("modeSelectorToolBar"));
    QTest::mouseClick(modes->widgetForAction(mode(3)->action), Qt::LeftButton);
    // Created after the first click, so the real switch to Analysis is not counted and the
    // expected number is 0.
    QSignalSpy changed(m_shell->window->modeSelector(), &ModeSelector::modeChanged);
    QTest::mouseClick(modes->widgetForAction(mode(3)->action), Qt::LeftButton);
    QCOMPARE(changed.count(), 0);
    QVERIFY(mode(3)->action->isChecked());
    QVERIFY(menu("analysisMenu")->menuAction()->isVisible());
}

void TestMainWindow::measuringDisablesEveryModeButton()
{
    ModeSelector *selector = m_shell->window->modeSelector();
    Survey *survey = m_shell->model->survey();
    // Two rounds on the same shell, one for each way a measurement can end. The first has to leave
    // the buttons enabled, or the second would start from a wrong state.
    for (const bool finishByMeasured : {true, false}) {
        // Called directly, with no measurement running, to test the lock apart from the signal
        // that normally sets it. The release still comes from the survey's signals.
        selector->disallowModeChanges();
        for (Mode *each : selector->modes())
            QVERIFY(!each->action->isEnabled());
        if (finishByMeasured)
            emit survey->measured(1);
        else
            emit survey->finished();
        for (Mode *each : selector->modes())
            QVERIFY(each->action->isEnabled());
    }
}

void TestMainWindow::anAssessmentDisablesNewAndOpen()
{
    Survey *survey = m_shell->model->survey();
    // Without an assessment the periodic autosave runs. It stops at started() and comes back at
    // finished(); in between, copies depend on the measurements.
    QVERIFY(m_shell->ui->isAutosaveTimerActive());
    // Only the signal is sent and no survey really starts, so this checks how the interface reacts
    // and not how the survey behaves.
    emit survey->started();
    QVERIFY(!action("newProjectAction")->isEnabled());
    QVERIFY(!action("openProjectAction")->isEnabled());
    // Saving stays possible between measurements; it is barred only while one is in progress, as
    // the table below shows.
    QVERIFY(action("saveProjectAction")->isEnabled());
    QVERIFY(!m_shell->ui->isAutosaveTimerActive());
    emit survey->finished();
    QVERIFY(action("newProjectAction")->isEnabled());
    QVERIFY(action("openProjectAction")->isEnabled());
    QVERIFY(m_shell->ui->isAutosaveTimerActive());
}

void TestMainWindow::actionsFollowTheAssessment_data()
{
    // The signals are replayed in this order on a fresh shell, and the four states after them are
    // those expected once the last one has been handled.
    QTest::addColumn<QStringList>("signalsSent");
    QTest::addColumn<bool>("newAndOpen");
    QTest::addColumn<bool>("saving");
    QTest::addColumn<bool>("removeLast");
    QTest::addColumn<bool>("modeButtons");
    QTest::newRow("no assessment") << QStringList() << true << true << false << true;
    QTest::newRow("assessment running") << QStringList({"started"}) << false << true << true << true;
    // The most restricted state. A running measurement adds the lock on saving, on removing and on
    // the mode buttons to the lock on New and Open that started() brought.
    QTest::newRow("measuring") << QStringList({"started", "measuring"}) << false << false << false << false;
    QTest::newRow("measured") << QStringList({"started", "measuring", "measured"}) << false << true << true << true;
    // The locks have to come back with the second measurement, so a release by measured() must not
    // last.
    QTest::newRow("second measurement") << QStringList({"started", "measuring", "measured", "measuring"}) << false
                                        << false << false << false;
    // Here finished() arrives without a measured() before it and has to release the measurement's
    // locks as well as the assessment's. Remove Last stays off, since no assessment is left.
    QTest::newRow("finished while measuring")
        << QStringList({"started", "measuring", "finished"}) << true << true << false << true;
    QTest::newRow("finished") << QStringList({"started", "measuring", "measured", "finished"}) << true << true << false
                              << true;
}

void TestMainWindow::actionsFollowTheAssessment()
{
    QFETCH(QStringList, signalsSent);
    Survey *survey = m_shell->model->survey();
    // The number sent with measured(), counted from 1 as the cycles are. The rows above send it at
    // most once, so they use only 1.
    int cycle = 0;
    // The names in the table are plain strings matched here, and the last branch takes whatever is
    // left as "finished". A new signal in the table needs its own branch before it.
    for (const QString &name : signalsSent) {
        if (name == QLatin1String("started"))
            emit survey->started();
        else if (name == QLatin1String("measuring"))
            emit survey->measuring();
        else if (name == QLatin1String("measured"))
            emit survey->measured(++cycle);
        else
            emit survey->finished();
    }
    // New and Open share one column, as do Save and Save As, so each pair has to change state
    // together.
    QTEST(action("newProjectAction")->isEnabled(), "newAndOpen");
    QTEST(action("openProjectAction")->isEnabled(), "newAndOpen");
    QTEST(action("saveProjectAction")->isEnabled(), "saving");
    QTEST(action("saveProjectAsAction")->isEnabled(), "saving");
    QTEST(action("removeLastMeasurementAction")->isEnabled(), "removeLast");
    for (Mode *each : m_shell->window->modeSelector()->modes())
        QTEST(each->action->isEnabled(), "modeButtons");
    // Never touched by the assessment.
    for (const char *name : {"generateReportAction", "exportDataAction", "zoomAllAction", "devLoadAction"})
        QVERIFY(action(name)->isEnabled());
}

// The site location the autosave copy holds.
static QString autosavedLocation()
{
    Project copy;
    // The copy is read from disk into a project of its own, so the result tells what was written
    // and not what the open project holds. The marker text makes a failed read show up in the
    // comparison.
    if (!copy.openAutosave(autosaveFilePath()))
        return QStringLiteral("<unreadable>");
    return copy.firstConfig()->siteLocation();
}

void TestMainWindow::anAssessmentIsAutosavedAfterMeasurementsOnly()
{
    // Long enough for the first cycle to complete well inside it, short enough to wait for. If the
    // steps up to measured(1) took more than 2 seconds, a copy would be due and the third
    // comparison would fail.
    const int interval = 2000;
    Survey *survey = m_shell->model->survey();
    Config *config = m_shell->model->project()->firstConfig();
    m_shell->ui->setAutosaveInterval(interval);

    // The site location serves as a time stamp: it changes before each step, so the text in the
    // copy tells which step wrote it.
    config->setSiteLocation(QStringLiteral("at the start"));
    emit survey->started();
    QVERIFY(!m_shell->ui->isAutosaveTimerActive());
    // Starting writes a copy at once, whatever the interval says, and that moment is what the
    // interval is then counted from.
    QCOMPARE(autosavedLocation(), QStringLiteral("at the start"));

    // A measurement soon after the last autosave writes none.
    emit survey->measuring();
    // Changed between measuring and measured, so a copy written at either signal could be told
    // from the one at the start.
    config->setSiteLocation(QStringLiteral("after cycle 1"));
    emit survey->measured(1);
    QCOMPARE(autosavedLocation(), QStringLiteral("at the start"));

    // The first one that completes longer than the interval after it does.
    QTest::qWait(interval + 200);
    emit survey->measuring();
    config->setSiteLocation(QStringLiteral("after cycle 2"));
    QVERIFY(!m_shell->ui->isAutosaveTimerActive());
    // A copy is due by now, but one must not be written in the middle of a measurement. Only
    // measured(2) below may do it.
    QCOMPARE(autosavedLocation(), QStringLiteral("at the start"));
    emit survey->measured(2);
    QCOMPARE(autosavedLocation(), QStringLiteral("after cycle 2"));

    // The end of the assessment writes at once, although hardly any time has passed since the copy
    // after cycle 2.
    config->setSiteLocation(QStringLiteral("at the end"));
    emit survey->finished();
    QCOMPARE(autosavedLocation(), QStringLiteral("at the end"));
    QVERIFY(m_shell->ui->isAutosaveTimerActive());
}

// The survey walked through an assessment, the worker's answers played by hand.
void TestMainWindow::removeLastMeasurementTakesBackTheLastCycle()
{
    Survey *survey = m_shell->model->survey();
    // With null for receiver and method, disconnect() cuts all connections of this signal. The
    // worker then never hears of the requests, and its answers can be given below at chosen
    // moments.
    QObject::disconnect(survey, &Survey::z_start, nullptr, nullptr);
    QObject::disconnect(survey, &Survey::z_measure, nullptr, nullptr);
    QObject::disconnect(survey, &Survey::z_finish, nullptr, nullptr);
    Project *project = m_shell->model->project();
    // The area and the configuration have to be set before start(); each setter reports whether
    // the survey accepted its value.
    QVERIFY(survey->setActiveArea(project->sites().first()->areas().first()));
    QVERIFY(survey->setActiveConfig(project->firstConfig()));
    QAction *removeLast = action("removeLastMeasurementAction");
    ModeSelector *selector = m_shell->window->modeSelector();

    survey->start();
    // The worker's answer is called by name, which works for a slot of any access. invokeMethod()
    // returns false if no such slot exists, so a renamed one fails here.
    QVERIFY(QMetaObject::invokeMethod(survey, "z_started", Q_ARG(bool, true)));
    QVERIFY(survey->isActive());
    QVERIFY(!action("newProjectAction")->isEnabled());
    // Two cycles, at (10, 10) and (20, 10). In each the controls are checked twice: locked after
    // the request, free again after the answer.
    for (int cycle = 1; cycle <= 2; ++cycle) {
        survey->measure(new Location(QPointF(10 * cycle, 10), nullptr));
        // Between measure() and z_measured the cycle is still open, so there is nothing complete
        // to take back, save or leave.
        QVERIFY(!removeLast->isEnabled());
        QVERIFY(!action("saveProjectAction")->isEnabled());
        QVERIFY(!selector->modes().first()->action->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(survey, "z_measured"));
        QVERIFY(removeLast->isEnabled());
        QVERIFY(selector->modes().first()->action->isEnabled());
    }
    Result *result = survey->result();
    QCOMPARE(result->locations().size(), 2);

    // Goes through the action and not the survey, so the connection between them is tested too.
    // Locations drop from 2 to 1, and the cycle number steps back with them to 1.
    removeLast->trigger();
    QCOMPARE(result->locations().size(), 1);
    QCOMPARE(survey->cycle(), 1);

    survey->finish();
    QVERIFY(QMetaObject::invokeMethod(survey, "z_finished"));
    // One measurement is still in the result, but Remove Last depends on a running assessment, not
    // on whether measurements exist.
    QVERIFY(!removeLast->isEnabled());
    QVERIFY(action("newProjectAction")->isEnabled());
    QVERIFY(action("saveProjectAction")->isEnabled());
}

void TestMainWindow::theNotificationsDockCannotBeClosed()
{
    auto *dock = m_shell->window->findChild<QDockWidget *>(QStringLiteral("notifications"));
    QVERIFY(dock);
    QCOMPARE(dock->windowTitle(), QStringLiteral("Notifications"));
    // An exact comparison of the flags: the closable one is missing, so Qt gives the dock no close
    // button. Moving and floating stay allowed.
    QCOMPARE(dock->features(), QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    QCOMPARE(m_shell->window->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    QVERIFY(qobject_cast<NoticeWidget *>(dock->widget()));
}

void TestMainWindow::noticesAreListedNewestLast()
{
    auto *view = m_shell->window->findChild<NoticeWidget *>(QStringLiteral("noticeView"))->view();
    QAbstractItemModel *model = view->model();
    QCOMPARE(model->headerData(0, Qt::Horizontal), QVariant(QStringLiteral("When")));
    QCOMPARE(model->headerData(1, Qt::Horizontal), QVariant(QStringLiteral("Message")));
    // Start-up has already posted at least one notice, so rows are counted from here instead of
    // from zero.
    const int before = model->rowCount();
    QVERIFY(before >= 1); // the start-up banner
    Warning() << "first";
    Completed() << "second";
    QCOMPARE(model->rowCount(), before + 2);
    // New rows go to the end: with 1 row before, "first" is row 1 and "second" is row 2, which is
    // before + 1.
    QCOMPARE(model->index(before + 1, 1).data().toString(), QStringLiteral("second"));
    QVERIFY(model->index(before + 1, 0).data().toDateTime().isValid());
    // A new project keeps the list.
    m_shell->model->createProject();
    QCOMPARE(model->rowCount(), before + 2);
}

void TestMainWindow::strongOnceNoticeCanBeSilenced()
{
    // The setting's name is the notice's id followed by "/displayAgain".
    const QString key = QStringLiteral("Test/Silenced/displayAgain");
    // Settings outlast both the shell and the program, so a false left by an earlier run would
    // keep the first dialog from coming.
    QSettings().remove(key);
    auto *view = m_shell->window->findChild<NoticeWidget *>(QStringLiteral("noticeView"))->view();
    const int before = view->model()->rowCount();
    // The checks inside the handler prove nothing if no dialog ever comes. This flag tells that it
    // ran.
    bool shown = false;
    answerNextDialog([&](QWidget *dialog) {
        auto *warning = qobject_cast<WarningMessage *>(dialog);
        QVERIFY(warning);
        shown = true;
        QCOMPARE(warning->windowTitle(), QStringLiteral("Sitrova"));
        // The tags have to appear as typed: the message is shown as plain text and not read as
        // markup.
        QCOMPARE(warning->findChild<QTextEdit *>(QStringLiteral("warningMessage"))->toPlainText(),
                 QStringLiteral("Mind the <b>gap</b>"));
        auto *again = warning->findChild<QCheckBox *>(QStringLiteral("againCheckBox"));
        QCOMPARE(again->text(), QStringLiteral("Show this message again"));
        QVERIFY(again->isVisible());
        QVERIFY(again->isChecked());
        // The box starts checked, and unchecking it followed by Ok is what stores false under the
        // key.
        QTest::mouseClick(again, Qt::LeftButton);
        auto *ok = warning->findChild<QPushButton *>(QStringLiteral("okPushButton"));
        QCOMPARE(ok->text(), QStringLiteral("&Ok"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    StrongWarning(QStringLiteral("Test/Silenced")) << "Mind the <b>gap</b>";
    QVERIFY(shown);
    QCOMPARE(QSettings().value(key), QVariant(false));

    // Silenced: listed, but no dialog (a dialog would block here and fail the test).
    StrongWarning(QStringLiteral("Test/Silenced")) << "Mind the gap again";
    // Both notices are in the list, so silencing affects only the dialog.
    QCOMPARE(view->model()->rowCount(), before + 2);
    QCOMPARE(view->model()->index(before + 1, 1).data().toString(), QStringLiteral("Mind the gap again"));
}

void TestMainWindow::strongNoticeWithoutOnceShowsNoBox()
{
    // Starts as true so that the test also fails if the dialog never comes and the handler does
    // not run.
    bool boxVisible = true;
    answerNextDialog([&](QWidget *dialog) {
        // The box exists in the dialog either way and is merely hidden, so the lookup gives a
        // valid pointer here too.
        boxVisible = dialog->findChild<QCheckBox *>(QStringLiteral("againCheckBox"))->isVisible();
        qobject_cast<QDialog *>(dialog)->accept();
    });
    StrongError() << "The agent could not be reached";
    QVERIFY(!boxVisible);
}

void TestMainWindow::strongOnceNoticeWithoutIdIsShownEveryTime()
{
    int shown = 0;
    for (int i = 0; i < 2; ++i) {
        // Each dialog uses up one answer, so the loop has to queue a new one before each notice.
        answerNextDialog([&](QWidget *dialog) {
            ++shown;
            auto *again = dialog->findChild<QCheckBox *>(QStringLiteral("againCheckBox"));
            QVERIFY(again->isVisible());
            // Unticked just as in the silencing test, yet the second round must show its dialog
            // again: without an id there is nothing to store the choice under.
            again->setChecked(false);
            qobject_cast<QDialog *>(dialog)->accept();
        });
        StrongWarning(QString()) << "no id";
    }
    QCOMPARE(shown, 2);
    // An id followed by "/displayAgain" would leave just this key, and all notices without an id
    // would share it. It must not be written.
    QVERIFY(!QSettings().contains(QStringLiteral("/displayAgain")));
}

void TestMainWindow::helpFileIsTheLastOneFound()
{
    QTemporaryDir root;
    QDir dir(root.path());
    dir.mkpath(QStringLiteral("build/release/help"));
    const QString program = dir.filePath(QStringLiteral("build/release"));
    // The help folder exists but has no file in it yet, and a folder alone does not count. The
    // fallback is the bare relative path.
    QCOMPARE(helpFilePath(program), QStringLiteral("help/index.html"));
    // An empty file is enough, because only its existence decides; nothing reads the contents
    // here.
    QFile deployed(dir.filePath(QStringLiteral("build/release/help/index.html")));
    QVERIFY(deployed.open(QIODevice::WriteOnly));
    deployed.close();
    QCOMPARE(helpFilePath(program), QDir::cleanPath(deployed.fileName()));
    // The build tree's own help, two folders up from "release", wins.
    dir.mkpath(QStringLiteral("help"));
    QFile tree(dir.filePath(QStringLiteral("help/index.html")));
    QVERIFY(tree.open(QIODevice::WriteOnly));
    tree.close();
    // The deployed file is still there, so this proves the order of preference: from
    // build/release, two steps up give the root, and its help folder goes first.
    QCOMPARE(helpFilePath(program), QDir::cleanPath(tree.fileName()));
}

// The guide a build puts beside the programs: found from their folder, with every
// picture it shows and every section its contents name.
void TestMainWindow::helpGuideIsBuiltBesideTheProgram()
{
    // SV_BIN_DIR is a string literal set by the build, so this test needs the programs' folder to
    // have been built with its help.
    const QString guide = QDir(QStringLiteral(SV_BIN_DIR)).filePath(QStringLiteral("help/index.html"));
    QCOMPARE(helpFilePath(QStringLiteral(SV_BIN_DIR)), QDir::cleanPath(guide));
    QFile file(guide);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(guide));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.contains(QStringLiteral("<title>Sitrova Help</title>")));
    QStringList pictures;
    // A text search, not a parser: src has to follow "<img " directly and use double quotes, or
    // the picture is not found. The capture is what stands between the quotes.
    QRegularExpressionMatchIterator images = QRegularExpression(QStringLiteral("<img src=\"([^\"]+)\"")).globalMatch(html);
    while (images.hasNext())
        pictures << images.next().captured(1);
    // Six pages, each with a picture named after it, for example "sitrova-site.png". Other
    // pictures may be in the guide too.
    for (const char *page : {"site", "agents", "survey", "analysis", "report", "advanced"})
        QVERIFY2(pictures.contains(QStringLiteral("sitrova-%1.png").arg(QLatin1String(page))), page);
    for (const QString &picture : qAsConst(pictures)) {
        // Loading the picture tests more than its presence: QImage is also null for a file it
        // cannot decode. Names are resolved from the guide's folder, as a browser would do.
        QVERIFY2(!QImage(QFileInfo(guide).dir().filePath(picture)).isNull(), qPrintable(picture));
    }
    // Takes only links within the page, those that begin with "#". Each needs an element with the
    // same id.
    QRegularExpressionMatchIterator links = QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html);
    int sections = 0;
    while (links.hasNext()) {
        const QString id = links.next().captured(1);
        QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(id)), qPrintable(id));
        ++sections;
    }
    // Without matches the loop above would pass without checking anything, so a minimum number of
    // links is required.
    QVERIFY(sections >= 10);
}

// Help opens the guide found from the program's folder; where there is none, or the
// desktop cannot open it, an error names the file.
void TestMainWindow::helpActionOpensTheGuideOrNamesIt()
{
    QStringList messages;
    // Queues an answer for one dialog, which notes its text and accepts it. It has to be called
    // again for each dialog expected.
    auto answer = [&messages]() {
        answerNextDialog([&messages](QWidget *dialog) {
            messages << dialog->findChild<QTextEdit *>()->toPlainText();
            qobject_cast<QDialog *>(dialog)->accept();
        });
    };

    // The test program's own folder holds no guide.
    const QString missing = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("help/index.html"));
    // The handler is global to the program and catches the file scheme, so opening the guide calls
    // openFileUrl() instead of starting a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openFileUrl");
    answer();
    action("documentationAction")->trigger();
    QCOMPARE(messages, QStringList{QStringLiteral("Sitrova could not open its help, %1. Open that file in a web browser.")
                                       .arg(QDir::toNativeSeparators(missing))});
    // With no guide found, the desktop must not even be asked; the message is the only result.
    QVERIFY(m_opened.isEmpty());

    // The programs' folder holds one: the desktop gets it.
    openHelp(QStringLiteral(SV_BIN_DIR));
    // The path is cleaned because the lookup returns its result in that form, and the address is
    // compared exactly.
    const QString guide = QDir::cleanPath(QStringLiteral(SV_BIN_DIR "/help/index.html"));
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(guide)});
    QVERIFY(QFileInfo::exists(m_opened.first().toLocalFile()));

    // A desktop without a handler for files (as on this offscreen platform).
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    answer();
    openHelp(QStringLiteral(SV_BIN_DIR));
    // One message from the missing guide and one from now. The successful opening in between must
    // not have added any.
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages.last().contains(QDir::toNativeSeparators(guide)), qPrintable(messages.last()));
}

// The .moc include that follows is needed because a class with Q_OBJECT is declared in this source
// file and not in a header.
SV_SHELL_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

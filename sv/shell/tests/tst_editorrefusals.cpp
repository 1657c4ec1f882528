// A value that a table cell refuses, committed from its editor in each way a person
// commits (Enter, Tab, a click on another cell) in every table whose refusal brings
// up a box, and the box dismissed in each way (Enter, Escape, a click on Ok), in the
// running program on the sample project. The program lives on, the cell and its
// record keep their value, and exactly one notice came. Likewise the profile cell of
// the ecosystem table, whose profile manager refuses to remove the profile in use.
#include "runningshell.h"

#include "app/devicebridge.h"
#include "app/model.h"
#include "document/area.h"
#include "document/config.h"
#include "document/ecosystemtype.h"
#include "document/project.h"
#include "document/result.h"
#include "document/signalsla.h"
#include "document/site.h"
#include "document/trafficsla.h"
#include "pagekit/mode.h"
#include "pagekit/svapplication.h"
#include "pages/advanced/advancedwindow.h"
#include "pages/analysis/analysiswindow.h"
#include "pages/results/resultsview.h"
#include "pages/devices/devicemodel.h"
#include "pages/devices/devicetreeview.h"
#include "pages/devices/devicewindow.h"
#include "pages/ecosystemtypes/ecosystemmodel.h"
#include "pages/ecosystemtypes/ecosystemview.h"
#include "pages/ecosystemtypes/ecosystemwidget.h"
#include "pages/slas/signalmodel.h"
#include "pages/slas/signalview.h"
#include "pages/slas/signalwidget.h"
#include "pages/slas/sladialogs.h"
#include "pages/slas/trafficslamodel.h"
#include "pages/slas/trafficslaview.h"
#include "pages/slas/trafficwidget.h"
#include "shell/mainwindow.h"
#include "shell/modeselector.h"
#include "shell/warningmessage.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// The path is fixed at build time from SV_SOURCE_DIR. The lookups below rest on what this sample
// holds: a first site with an area and an assessment, a Laptop with a Downstream HTTP row, and a
// device row named Server.
const QString examplePath = QStringLiteral(SV_SOURCE_DIR "/examples/clinic-ward.svProject");

// The order matters: the data functions use these values as indexes into their name arrays, so
// ByTab, which is 1, must meet "Tab" in commits.
enum Commit { ByEnter, ByTab, ByClick };
// Same rule as for Commit, with the dismissals arrays. The value travels through the test data as
// an int and is cast back before use.
enum Dismiss { WithEnter, WithEscape, WithClick };

// The cell a refused value is typed into, a cell of another row to click, and the
// record's value of the cell read back.
struct Cell {
    QAbstractItemView *view = nullptr;
    QModelIndex index;
    // Clicked only when the commit is a click, but the main test demands a valid index for each
    // way of committing.
    QModelIndex elsewhere;
    // Reads the record behind the cell, not the text on display, so a value that was stored while
    // the cell still shows the old one is noticed. It holds plain pointers into the model and must
    // not be called after the shell or dialog is gone.
    std::function<QString()> record;
};

// Opens the cell's editor and types the text over its whole value, not yet committed;
// null when no editor came.
QWidget *typeInto(const Cell &cell, const QString &text)
{
    cell.view->scrollTo(cell.index);
    cell.view->setCurrentIndex(cell.index);
    cell.view->edit(cell.index);
    // For a cell being edited, indexWidget() hands back the open editor, so null here means that
    // edit() opened none.
    QWidget *editor = cell.view->indexWidget(cell.index);
    if (!editor)
        return nullptr;
    editor->setFocus();
    // Selecting all makes the typed text replace the old value instead of adding to it. A spin box
    // leaves its prefix and suffix out of the selection. An editor that is not a spin box must be
    // a QLineEdit, since the cast below is not checked.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
        spin->selectAll();
    else
        qobject_cast<QLineEdit *>(editor)->selectAll();
    QTest::keyClicks(editor, text);
    return editor;
}

// Dismisses the next notice or message box as asked, once it is up (polled from the
// event loop, since the box runs its own); counts the boxes seen.
void dismissNextBox(Dismiss how, int *shown)
{
    // On the heap because the box comes up after this function has returned. For the same reason
    // the counter behind shown must stay alive until the box has been answered.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, how, shown] {
        QWidget *box = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Hidden widgets are passed over, because a closed box can stay among the top-level
            // widgets until it is deleted.
            if ((qobject_cast<WarningMessage *>(widget) || qobject_cast<QMessageBox *>(widget)) && widget->isVisible())
                box = widget;
        }
        if (!box)
            return;
        // Stopped before the box is answered, so that one call answers one box even if events run
        // again during the key press or click below.
        poll->deleteLater();
        poll->stop();
        ++*shown;
        // The two kinds of box keep their Ok button differently: a WarningMessage has it under an
        // object name, a QMessageBox under its standard button.
        auto *ok = box->findChild<QPushButton *>(QStringLiteral("okPushButton"));
        if (auto *message = qobject_cast<QMessageBox *>(box))
            ok = qobject_cast<QPushButton *>(message->button(QMessageBox::Ok));
        // Keys go to the widget that has the focus inside the box, as a person's would, and to the
        // box itself when nothing in it has the focus.
        QWidget *focus = box->focusWidget() ? box->focusWidget() : box;
        if (how == WithEnter)
            QTest::keyClick(focus, Qt::Key_Return);
        else if (how == WithEscape)
            QTest::keyClick(focus, Qt::Key_Escape);
        else
            QTest::mouseClick(ok, Qt::LeftButton);
    });
    poll->start(20);
}

// Counts the strong notices among those the spy caught. Weaker notices may come in the same
// stretch of time without failing the test.
int strongNotices(const QSignalSpy &spy)
{
    int count = 0;
    for (const QList<QVariant> &arguments : spy)
        count += arguments.first().value<Notice>().isStrong() ? 1 : 0;
    return count;
}

} // namespace

// Every test gets a fresh program on the sample project. openCell() turns a table's name into a
// Cell, typeInto() leaves an uncommitted value in it, and the test arms the answer to the box
// before it commits, because the box runs its own event loop and the committing call may not
// return until the box is gone.
class TestEditorRefusals : public QObject
{
    Q_OBJECT

    QScopedPointer<RunningShell> m_shell;
    // Set only for the two assessment tables. It is declared after m_shell so that it is also
    // destroyed before it.
    QScopedPointer<QDialog> m_dialog;

    // Modes are found by position: 1 is taken for the devices page, 3 for the analysis page and 5
    // for the advanced page. Some callers cast the window without a check, so a new order of modes
    // must be followed here.
    Mode *mode(int index) const { return m_shell->window->modeSelector()->modes().at(index); }
    Area *area() const { return m_shell->model->project()->sites().first()->areas().first(); }

    // Brings the advanced page to the front, then calls the display slot by its name. That name is
    // looked up only at run time, so a renamed slot still compiles, and page and display must be
    // kept in step by hand.
    QWidget *advancedPage(AdvancedWindow::Page page, const char *display)
    {
        mode(5)->action->trigger();
        auto *advanced = static_cast<AdvancedWindow *>(mode(5)->window);
        QMetaObject::invokeMethod(advanced, display);
        return advanced->page(page);
    }

    Cell signalCell(SignalView *view)
    {
        // Works for the project's table and an assessment's dialog alike, since it starts from the
        // view's own model. The cell to click away to is the first column of the same row.
        auto *model = qobject_cast<SignalModel *>(view->model());
        return {view, model->index(0, SignalModel::MinRfSignal), model->index(0, 0),
                [model] { return model->signalSla()->minRfSignal(); }};
    }

    // Laptop's Downstream Web HTTP row, its Minimum Acceptable Rate.
    Cell trafficCell(TrafficSlaView *view)
    {
        auto *model = qobject_cast<TrafficSlaModel *>(view->model());
        // An empty match gives an invalid index through value(0) instead of reading past the end
        // of the list.
        const QModelIndex laptop =
            model->match(model->index(0, 0), Qt::DisplayRole, QStringLiteral("Laptop"), 1, Qt::MatchExactly).value(0);
        // Rows under a collapsed parent are not laid out, so there would be no place to open an
        // editor or to click.
        view->expand(laptop);
        for (int row = 0; row < model->rowCount(laptop); ++row) {
            // The row is picked by its direction and protocol, not by a fixed number, so the order
            // of the sample's rows does not matter. The cell to click is row 1 if the match is row
            // 0, otherwise row 0.
            const QModelIndex index = model->index(row, TrafficSlaModel::MinRate, laptop);
            const TrafficSla *sla = model->slaAt(index);
            if (sla->direction() == QLatin1String("Downstream") && sla->protocol() == QLatin1String("HTTP"))
                return {view, index, model->index(row == 0 ? 1 : 0, TrafficSlaModel::TrafficType, laptop),
                        [model, index] { return model->slaAt(index)->minRate(); }};
        }
        // No such row: the invalid index makes the caller's isValid() check fail.
        return {};
    }

    // The names must match those in the data function letter for letter. A name that none of the
    // comparisons knows falls through to the agent address.
    Cell openCell(const QString &table)
    {
        if (table == QLatin1String("RF signal SLAs"))
            return signalCell(static_cast<SignalWidget *>(advancedPage(AdvancedWindow::SignalSlaPage,
                                                                       "displaySignalSlaTable"))
                                  ->view());
        if (table == QLatin1String("application SLAs"))
            return trafficCell(static_cast<TrafficWidget *>(advancedPage(AdvancedWindow::ApplicationSlaPage,
                                                                         "displayTrafficSlaTable"))
                                   ->view());
        if (table == QLatin1String("assessment's RF signal SLAs")) {
            // The dialog is only built here. The test shows it before typing, and m_dialog owns it
            // until cleanup().
            auto *dialog = new SignalDialog(area()->results().first(), m_shell->window);
            m_dialog.reset(dialog);
            return signalCell(dialog->view());
        }
        if (table == QLatin1String("assessment's application SLAs")) {
            auto *dialog = new TrafficSlaDialog(area()->results().first(), m_shell->window);
            m_dialog.reset(dialog);
            return trafficCell(dialog->view());
        }
        // The survey agent's address.
        mode(1)->action->trigger();
        DeviceTreeView *view = static_cast<DeviceWindow *>(mode(1)->window)->view();
        // The agent and the server row may lie below other rows, so all are opened before the
        // recursive searches below pick cells to edit and click.
        view->expandAll();
        auto *agent = qobject_cast<DeviceBridge *>(m_shell->model->project()->devices().first());
        const QModelIndex name = view->deviceModel()->match(view->deviceModel()->index(0, DeviceModel::NicknameColumn),
                                                            Qt::DisplayRole, agent->alias(), 1,
                                                            Qt::MatchExactly | Qt::MatchRecursive)
                                     .value(0);
        const QModelIndex server =
            view->deviceModel()->match(view->deviceModel()->index(0, DeviceModel::NicknameColumn), Qt::DisplayRole,
                                       QStringLiteral("Server"), 1, Qt::MatchExactly | Qt::MatchRecursive)
                .value(0);
        return {view, name.siblingAtColumn(DeviceModel::AddressColumn), server,
                [agent] { return agent->address() + QLatin1Char(':') + agent->service(); }};
    }

private slots:
    void init()
    {
        // Cleared before the program starts, so that no choice stored by an earlier test, such as
        // a silenced notice, has a say in this one.
        QSettings().clear();
        // The list stands for a command line: the program's name, then the project to open.
        m_shell.reset(new RunningShell({QStringLiteral("sitrova"), examplePath}));
        m_shell->window->resize(1400, 800);
        m_shell->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_shell->window));
    }
    // The dialog was built on the main window, so it goes first. In the other order the window
    // could delete it as its child, and m_dialog would delete it again.
    void cleanup()
    {
        m_dialog.reset();
        m_shell.reset();
    }

    // Five tables, three commits and three dismissals give 45 rows. Each typed value is one its
    // table refuses: 99999, for example, lies above the highest port, 65535.
    void refusedValueIsKeptOutWithOneNotice_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("commit");
        QTest::addColumn<int>("dismiss");
        const struct {
            const char *table;
            const char *typed;
        } tables[] = {
            {"RF signal SLAs", "-30"},
            {"application SLAs", "50"},
            {"assessment's RF signal SLAs", "-30"},
            {"assessment's application SLAs", "50"},
            {"agent address", "10.0.0.9:99999"},
        };
        const char *commits[] = {"Enter", "Tab", "click"};
        const char *dismissals[] = {"Enter", "Escape", "click"};
        for (const auto &table : tables) {
            for (int commit : {ByEnter, ByTab, ByClick}) {
                for (int dismiss : {WithEnter, WithEscape, WithClick}) {
                    QTest::addRow("%s, %s, box by %s", table.table, commits[commit], dismissals[dismiss])
                        << table.table << table.typed << commit << dismiss;
                }
            }
        }
    }

    void refusedValueIsKeptOutWithOneNotice()
    {
        QFETCH(QString, table);
        QFETCH(QString, typed);
        QFETCH(int, commit);
        QFETCH(int, dismiss);
        const Cell cell = openCell(table);
        QVERIFY(cell.index.isValid() && cell.elsewhere.isValid());
        // The dialog has to be on screen before the editor opens, or focus, keys and clicks would
        // not reach it as they do in use.
        if (m_dialog) {
            m_dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_dialog.data()));
        }
        const QString recorded = cell.record();
        const QString shown = cell.index.data().toString();
        // Started after the table was opened, so that only notices caused by the edit are counted.
        QSignalSpy notices(m_shell->model->notifications(), &Notifications::notify);

        QWidget *editor = typeInto(cell, typed);
        QVERIFY(editor);

        int boxes = 0;
        // Armed before the commit: a box that runs its own event loop would otherwise hold the
        // test with nobody to answer it.
        dismissNextBox(Dismiss(dismiss), &boxes);
        if (commit == ByEnter)
            QTest::keyClick(editor, Qt::Key_Return);
        else if (commit == ByTab)
            QTest::keyClick(editor, Qt::Key_Tab);
        else
            QTest::mouseClick(cell.view->viewport(), Qt::LeftButton, {},
                              cell.view->visualRect(cell.elsewhere).center());
        QTRY_COMPARE(boxes, 1);
        // A second box would be up by now.
        QTest::qWait(100);
        QCOMPARE(boxes, 1);
        QCOMPARE(strongNotices(notices), 1);
        // The first wording belongs to the four SLA tables, the second to the agent address.
        QVERIFY(notices.first().first().value<Notice>().message().contains(
            QRegularExpression("will not allow the SLA to be met|is not a number from 1 to 65535")));
        QCOMPARE(cell.record(), recorded);
        // The same text, or for a number the same number (5.0 may come back as 5).
        bool number = false;
        // An address with its port does not convert to a number, so that table is compared as
        // text.
        const double shownNumber = shown.toDouble(&number);
        if (number)
            QCOMPARE(cell.index.data().toString().toDouble(), shownNumber);
        else
            QCOMPARE(cell.index.data().toString(), shown);
        QVERIFY(m_shell->window->isVisible());
    }

    void profileManagerFromTheCellRefusesWithOneBox_data()
    {
        QTest::addColumn<int>("commit");
        QTest::addColumn<int>("dismiss");
        const char *commits[] = {"Enter", "Tab", "click"};
        const char *dismissals[] = {"Enter", "Escape", "click"};
        for (int commit : {ByEnter, ByTab, ByClick}) {
            for (int dismiss : {WithEnter, WithEscape, WithClick})
                QTest::addRow("%s, box by %s", commits[commit], dismissals[dismiss]) << commit << dismiss;
        }
    }

    void profileManagerFromTheCellRefusesWithOneBox()
    {
        QFETCH(int, commit);
        QFETCH(int, dismiss);
        auto *page = static_cast<EcosystemWidget *>(advancedPage(AdvancedWindow::EcosystemPage,
                                                                 "displayEcosystemSlaTable"));
        EcosystemView *view = page->view();
        EcosystemModel *model = page->model();
        view->expandAll();
        const QModelIndex type = model->index(0, 0);
        const QModelIndex cell = model->index(0, EcosystemModel::NetworkColumn, type);
        // The detail is the row's own record, so asking it for its network again at the end gives
        // the value after the edit. The name in use now is kept apart in inUse.
        EcosystemDetail *detail = model->detail(cell);
        QVERIFY(detail);
        const QString inUse = detail->network();

        view->setCurrentIndex(cell);
        view->edit(cell);
        auto *editor = qobject_cast<QComboBox *>(view->indexWidget(cell));
        QVERIFY(editor);
        editor->setFocus();
        int boxes = 0;
        bool managed = false;
        // Armed before the End key, since choosing the last entry opens the manager. The second
        // answer is armed inside, just before Remove, whose click brings up the refusal.
        answerNextDialog([&](QWidget *manager) {
            auto *list = manager->findChild<QListWidget *>(QStringLiteral("networks"));
            list->setCurrentItem(list->findItems(inUse, Qt::MatchExactly).value(0));
            dismissNextBox(Dismiss(dismiss), &boxes);
            pushButtonNamed(manager, QStringLiteral("&Remove"))->click();
            managed = true;
            // Closes the manager without accepting anything, which returns control to the cell's
            // editor.
            qobject_cast<QDialog *>(manager)->reject();
        });
        // The last entry, "<Manage...>", chosen with the keyboard inside the cell.
        QTest::keyClick(editor, Qt::Key_End);
        QTRY_VERIFY(managed);
        QCOMPARE(boxes, 1);
        // The refusal must also hold in the document: the profile is still there to be found by
        // name.
        QVERIFY(m_shell->model->project()->firstConfig()->network(inUse));

        const QModelIndex elsewhere = model->index(1, EcosystemModel::TypeColumn, type);
        if (commit == ByEnter)
            QTest::keyClick(editor, Qt::Key_Return);
        else if (commit == ByTab)
            QTest::keyClick(editor, Qt::Key_Tab);
        else
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(elsewhere).center());
        // The editor being gone shows that the commit has been dealt with, so the cell and its
        // record can be compared.
        QTRY_VERIFY(!view->indexWidget(cell));
        QTest::qWait(100);
        QCOMPARE(boxes, 1);
        // The row names a profile that exists, as its cell shows.
        QVERIFY(m_shell->model->project()->firstConfig()->network(detail->network()));
        QCOMPARE(cell.data().toString(), detail->network());
        QVERIFY(m_shell->window->isVisible());
    }

    void refusalInAnAssessmentsSlaDialogBelongsToTheDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::newRow("application SLAs") << "Change Application SLA" << "50";
        QTest::newRow("RF signal SLAs") << "Change Signal SLA" << "-30";
    }

    // The dialogs the Analysis page opens have no parent. The box of a refused value
    // is the dialog's, so the window manager keeps the dialog with it above the main
    // window; a box of the main window would lift the main window over the dialog.
    void refusalInAnAssessmentsSlaDialogBelongsToTheDialog()
    {
        QFETCH(QString, button);
        QFETCH(QString, typed);
        mode(3)->action->trigger();
        auto *analysis = qobject_cast<AnalysisWindow *>(mode(3)->window);
        QVERIFY(analysis);
        // Selects an assessment first, so that the button pressed below has one to work on.
        analysis->resultsView()->defaultSelection();
        // Filled in by the nested answers and compared only after the click returns, because a
        // failed check inside a lambda leaves just that lambda.
        QWidget *boxParent = nullptr;
        QWindow *boxTransientParent = nullptr;
        // Only compared: the page deletes its dialog once it is closed.
        QWidget *slaDialog = nullptr;
        QWindow *slaWindow = nullptr;
        answerNextDialog([&](QWidget *dialog) {
            slaDialog = dialog;
            slaWindow = dialog->windowHandle();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            // Stays invalid if the dialog is of neither kind, which the check below reports.
            Cell cell;
            if (auto *traffic = qobject_cast<TrafficSlaDialog *>(dialog))
                cell = trafficCell(traffic->view());
            else if (auto *signal = qobject_cast<SignalDialog *>(dialog))
                cell = signalCell(signal->view());
            QVERIFY(cell.index.isValid());
            QWidget *editor = typeInto(cell, typed);
            QVERIFY(editor);
            answerNextDialog([&](QWidget *box) {
                QVERIFY(qobject_cast<WarningMessage *>(box));
                boxParent = box->parentWidget();
                boxTransientParent = box->windowHandle()->transientParent();
                // The dialog is still up under its box.
                QVERIFY(dialog->isVisible());
                qobject_cast<QDialog *>(box)->accept();
            });
            QTest::keyClick(editor, Qt::Key_Return);
            // The box may come up only after the key press has returned. The dialog must not be
            // closed before the inner answer has noted the box's parents.
            QTRY_VERIFY(boxParent);
            qobject_cast<QDialog *>(dialog)->reject();
        });
        QTest::mouseClick(pushButtonNamed(analysis, button), Qt::LeftButton);
        QVERIFY(slaDialog);
        QCOMPARE(boxParent, slaDialog);
        // Without this check two null windows would compare equal and the test would pass without
        // proving anything.
        QVERIFY(slaWindow);
        QCOMPARE(boxTransientParent, slaWindow);
    }
};

SV_SHELL_TEST_MAIN(TestEditorRefusals)
#include "tst_editorrefusals.moc"

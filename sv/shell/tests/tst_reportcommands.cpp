// "Generate Report" and "Export Data" on a saved project with an assessment: the
// report in the report window, saved as PDF and printed; the two export files; the
// notices when no assessment is selected.
#include "runningshell.h"

#include "app/model.h"
#include "document/project.h"
#include "document/result.h"
#include "document/site.h"
#include "heatmap/heatvorn.h"
#include "heatmapfixture.h"
#include "pagekit/svapplication.h"
#include "report/analysis.h"
#include "report/report.h"
#include "shell/reportwindow.h"
#include "shell/userinterface.h"
#include "shell/warningmessage.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

// Answers the notice dialog that comes up after the file dialog, giving its text.
static void answerWarning(QString *text)
{
    // Both objects live on the heap because this function returns before the first tick. The poll
    // has to be started before the call that opens the dialogs, since that call blocks; timer
    // events are still delivered while a dialog runs its own event loop. The string behind text is
    // written later, so it must outlive the poll.
    auto *poll = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, text] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *warning = qobject_cast<WarningMessage *>(widget);
            // A notice that exists but is hidden does not count. Other top-level windows, such as
            // the file dialog that is answered first, fail the cast and are passed over.
            if (!warning || !warning->isVisible())
                continue;
            *text = warning->findChild<QTextEdit *>(QStringLiteral("warningMessage"))->toPlainText();
            // The text has been copied out by now, so closing the notice cannot lose it. The timer
            // is released with deleteLater() because this code runs inside its own timeout signal.
            // The clock goes at once, and the return keeps the check below from touching it.
            warning->accept();
            poll->deleteLater();
            delete clock;
            return;
        }
        // After 60000 ms the poll gives up and marks the test as failed, so a notice that stays
        // away does not leave the timer running. QFAIL returns from the lambda, so the clean-up
        // has to come before it.
        if (clock->elapsed() > 60000) {
            poll->deleteLater();
            delete clock;
            QFAIL("no notice came up");
        }
    });
    poll->start(20);
}

// Runs the report and export commands through the real menu actions of a complete shell.
// initTestCase() saves one project file, init() opens it in a new shell for each test and data
// row, and selectAssessment() supplies the active analysis that the commands need. Dialogs block
// inside trigger(), so their answers are arranged before it is called. The temporary folder lasts
// for the whole run, so files left by one test are still there in the next.
class TestReportCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Destroys the shell after each test or data row, before init() builds the next one.
    void cleanup() { m_shell.reset(); }

    void withoutAnAssessmentANoticeIsShown_data();
    void withoutAnAssessmentANoticeIsShown();
    void generateReportShowsTheFullReport();
    void aSecondReportReplacesTheFirst();
    void theSampleProjectReports();
    void aLargeReportKeepsTheWindowPainting();
    void reportSavesAsPdfUnderTheNameAsChosen_data();
    void reportSavesAsPdfUnderTheNameAsChosen();
    void savingKeepsTheReportWhereItWas_data();
    void savingKeepsTheReportWhereItWas();
    void reportThatCannotBeSavedSaysSo();
    void reportPrintsToAPdfPrinter();
    void exportWritesBothFiles_data();
    void exportWritesBothFiles();
    void cancelledExportWritesNothing();
    void exportThatFailsSaysSo();

private:
    // Looks the action up through m_shell on each call, so it also works after a test has swapped
    // the shell for one with another project. A stored action pointer would belong to the old
    // shell.
    QAction *action(const char *name) { return m_shell->ui->findAction(QString::fromLatin1(name)); }
    ReportWindow *reportWindow() { return m_shell->ui->reportWindow(); }
    // Makes the fixture's assessment the one the Analysis page shows.
    void selectAssessment();
    // Gives the text of the PDF, or an empty string when pdftotext is missing or does not finish.
    // Callers treat an empty result as a reason to skip.
    QString pdfText(const QString &path);

    // Shared by all tests of the run. Tests that reuse a file name remove the old file first, and
    // tests that expect no output compare the contents before and after instead of expecting an
    // empty folder.
    QTemporaryDir m_dir;
    QString m_projectPath;
    // The shell under test. Tests that open another project call reset() with no argument first,
    // because reset(new RunningShell(...)) alone would build the second shell while the first
    // still exists.
    std::unique_ptr<RunningShell> m_shell;
};

void TestReportCommands::initTestCase()
{
    // Names the application, so the project file and settings go where the program's do.
    delete new RunningShell;
    // The project as an engineer saved it after walking the ward.
    Project project;
    Site *site = project.createSite();
    Area *area = site->createArea();
    // A new QImage has uninitialised pixels, so the fill is what makes the drawing the same on
    // each run.
    QImage drawing(QSize(600, 400), QImage::Format_ARGB32_Premultiplied);
    drawing.fill(Qt::white);
    area->setDrawing(drawing);
    area->setDrawingScale(10.0);
    area->setRadiusOfInfluence(10.0);
    Fixture::wardAssessment(area);
    m_projectPath = m_dir.filePath(QStringLiteral("ward.svProject"));
    // A failed check in initTestCase() makes Qt Test leave out the test functions, so none of them
    // runs against a project file that was not written.
    QVERIFY2(project.save(m_projectPath), qPrintable(project.errorString()));
}

void TestReportCommands::init()
{
    // Removing a group also removes the keys below it, here displayAgain. Without this, a row that
    // unticked the box would silence the notice for later tests, and for the next run as well,
    // since settings persist.
    QSettings().remove(QStringLiteral("GenerateReportNoHeatVorn"));
    QSettings().remove(QStringLiteral("ExportDataNoHeatVorn"));
    // The arguments stand for a command line: the program name, then the project to open. The
    // check below confirms that the shell really loaded that file.
    m_shell.reset(new RunningShell({QStringLiteral("sitrova"), m_projectPath}));
    QCOMPARE(m_shell->model->project()->fileName(), m_projectPath);
}

void TestReportCommands::selectAssessment()
{
    // Exactly one site and one result are required, so taking the first of each is unambiguous.
    // areas().value(0) gives a null pointer for an empty list, which the check catches before the
    // area is used.
    Project *project = m_shell->model->project();
    QCOMPARE(project->sites().size(), 1);
    Area *area = project->sites().first()->areas().value(0);
    QVERIFY(area);
    QCOMPARE(area->results().size(), 1);
    Analysis *analysis = m_shell->model->analysis();
    // Generates an analysis from the stored result and makes it the model's active one. Without
    // this step the report and export commands answer with the "no assessment is selected" notice.
    analysis->setActive(analysis->generate(area->results().first()));
    QVERIFY(analysis->active());
}

QString TestReportCommands::pdfText(const QString &path)
{
    // Looks for the tool first, so a machine without it gets an empty result at once instead of a
    // failed process start.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return QString();
    QProcess tool;
    // The final "-" sends the text to standard output, where it is read once the process has
    // ended. -layout keeps the text arranged as on the page. The wait is limited to 120000 ms, two
    // minutes.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!tool.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

void TestReportCommands::withoutAnAssessmentANoticeIsShown_data()
{
    // Each row pairs an action with the settings group of its notice and the exact wording. The
    // column names and types must match the QFETCH lines of the test.
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("report") << "generateReportAction"
                            << "GenerateReportNoHeatVorn"
                            << "Sitrova is unable to generate a report as no assessment is selected. Please either "
                               "conduct an assessment or select an assessment on the Analysis page.";
    QTest::newRow("export") << "exportDataAction"
                            << "ExportDataNoHeatVorn"
                            << "Sitrova is unable to export data as no assessment is selected. Please either "
                               "conduct an assessment or select an assessment on the Analysis page.";
}

void TestReportCommands::withoutAnAssessmentANoticeIsShown()
{
    QFETCH(QString, actionName);
    QFETCH(QString, id);
    QFETCH(QString, text);
    // Precondition: the project has a stored assessment, but opening it selects none. The command
    // must still be enabled, since triggering it is what brings up the notice.
    QVERIFY(!m_shell->model->analysis()->active());
    QAction *command = m_shell->ui->findAction(actionName);
    QVERIFY(command->isEnabled());
    QString shown;
    bool hadBox = false;
    // Installed before trigger(), which returns only after the notice is closed. The lambda can
    // therefore write to the locals by reference, and they are ready to compare straight
    // afterwards.
    answerNextDialog([&](QWidget *dialog) {
        auto *warning = qobject_cast<WarningMessage *>(dialog);
        QVERIFY(warning);
        shown = warning->findChild<QTextEdit *>(QStringLiteral("warningMessage"))->toPlainText();
        auto *again = warning->findChild<QCheckBox *>(QStringLiteral("againCheckBox"));
        // Has to be read before accept(): a child widget of a closed dialog no longer counts as
        // visible.
        hadBox = again->isVisible();
        again->setChecked(false);
        warning->accept();
    });
    command->trigger();
    QCOMPARE(shown, text);
    QVERIFY(hadBox);
    // The unticked box is stored under the notice's own group. For the report row the key is
    // GenerateReportNoHeatVorn/displayAgain, with the value false.
    QCOMPARE(QSettings().value(id + QStringLiteral("/displayAgain")), QVariant(false));
    QVERIFY(!reportWindow()->isVisible());

    // Silenced: neither the notice's dialog nor a file dialog comes up (either would
    // block here), and nothing is shown or written.
    const int files = QDir(m_dir.path()).count();
    command->trigger();
    QVERIFY(!reportWindow()->isVisible());
    QCOMPARE(int(QDir(m_dir.path()).count()), files);
}

void TestReportCommands::generateReportShowsTheFullReport()
{
    selectAssessment();
    action("generateReportAction")->trigger();
    QVERIFY(reportWindow()->isVisible());
    QTextDocument *shown = reportWindow()->view()->document();
    // The generator keeps the document.
    QCOMPARE(shown->parent(), m_shell->model->report());
    const QString text = shown->toPlainText();
    QVERIFY(text.contains(QStringLiteral("Compliance Summary")));
    QVERIFY(text.contains(QStringLiteral("Laptop - laptop-1")));
    QVERIFY(text.contains(QStringLiteral("Scanner - scanner-1")));
    // The full report has the cycle tables.
    QVERIFY(text.contains(QStringLiteral("Meas. #")));
    // The picture is looked up by its URL in the document's resources. An unknown name gives a
    // null value, so this fails if the title picture was not added.
    QVERIFY(!shown->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("report://title.image"))).isNull());
    // overrideCursor() is null only when each override set has been restored, so this catches a
    // wait cursor left behind by the command.
    QVERIFY(!QApplication::overrideCursor());
}

void TestReportCommands::aSecondReportReplacesTheFirst()
{
    selectAssessment();
    action("generateReportAction")->trigger();
    QTextDocument *first = reportWindow()->view()->document();
    reportWindow()->hide();
    action("generateReportAction")->trigger();
    QVERIFY(reportWindow()->isVisible());
    QTextDocument *second = reportWindow()->view()->document();
    QVERIFY(second != first);
    // The first document is emptied, not deleted, so the old pointer may still be used here. As
    // both objects exist at the same time, the different addresses above do prove that there are
    // two documents.
    QVERIFY(first->isEmpty());
    QVERIFY(!second->isEmpty());
}

void TestReportCommands::theSampleProjectReports()
{
    // A copy, so that nothing the program does can touch the committed sample.
    const QString copy = m_dir.filePath(QStringLiteral("sample.svProject"));
    // QFile::copy() refuses to overwrite, and another test in the same folder uses this file name,
    // so an old copy has to go first.
    QFile::remove(copy);
    QVERIFY(QFile::copy(Fixture::exampleProjectPath(), copy));
    m_shell.reset();
    m_shell.reset(new RunningShell({QStringLiteral("sitrova"), copy}));
    QCOMPARE(m_shell->model->project()->fileName(), copy);
    selectAssessment();
    // The sample must have at least 20 cycles, so that the report is built from a real amount of
    // data and not from a nearly empty result.
    const int cycles = m_shell->model->analysis()->active()->result()->cycleCount();
    QVERIFY(cycles >= 20);

    action("generateReportAction")->trigger();
    QVERIFY(reportWindow()->isVisible());
    const QString text = reportWindow()->view()->document()->toPlainText();
    QVERIFY(text.contains(QStringLiteral("Compliance Summary")));
    QVERIFY(text.contains(QStringLiteral("Laptop - ")));
    QVERIFY(text.contains(QStringLiteral(": Signal Strength\n")));
    QVERIFY(text.contains(QStringLiteral("Meas. #")));
}

void TestReportCommands::aLargeReportKeepsTheWindowPainting()
{
    // Some hundreds of cycles: the report takes a good while, its tables hundreds of rows.
    const QString path = m_dir.filePath(QStringLiteral("walk.svProject"));
    {
        // The inner block destroys this project once it is saved, before the shell opens the same
        // file.
        Project project;
        Area *area = project.createSite()->createArea();
        QImage drawing(QSize(800, 500), QImage::Format_ARGB32_Premultiplied);
        drawing.fill(Qt::white);
        area->setDrawing(drawing);
        area->setDrawingScale(10.0);
        area->setRadiusOfInfluence(10.0);
        Fixture::walkAssessment(area, 400);
        QVERIFY2(project.save(path), qPrintable(project.errorString()));
    }
    m_shell.reset();
    m_shell.reset(new RunningShell({QStringLiteral("sitrova"), path}));
    selectAssessment();

    // A heartbeat on the GUI thread, as the window's own painting and timers would run.
    int beats = 0;
    int dialogMaximum = -1;
    QTimer heartbeat;
    // trigger() blocks this function, so the heartbeat can tick only when the report's generation
    // lets the event loop run. The count of beats therefore measures whether the window could have
    // painted meanwhile.
    connect(&heartbeat, &QTimer::timeout, [&] {
        ++beats;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // The maximum stays at -1 if no progress dialog is ever seen. QProgressDialog appears
            // only when the work is expected to last long enough, so a fast machine may never show
            // it, and the comparison further down is then left out.
            if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
                dialogMaximum = dialog->maximum();
        }
    });
    int done = -1, total = -1, told = 0;
    Report *report = m_shell->model->report();
    // Progress may repeat a value but must not go back or pass the total. Starting done at -1 lets
    // a first value of 0 through.
    const QMetaObject::Connection progress = connect(report, &Report::progressed, [&](int d, int t) {
        QVERIFY(d <= t);
        QVERIFY(d >= done);
        done = d;
        total = t;
        ++told;
    });
    heartbeat.start(2);
    action("generateReportAction")->trigger();
    heartbeat.stop();
    // The connection is dropped before generate() is called again below. done equals total by
    // then, so a count starting over would break the rule that progress does not go back.
    disconnect(progress);
    QVERIFY(reportWindow()->isVisible());
    // With a 2 ms interval, three beats need at least three returns to the event loop. A
    // generation that held the GUI thread throughout would give none.
    QVERIFY2(beats >= 3, qPrintable(QString::number(beats)));
    QVERIFY(told > 2);
    QCOMPARE(done, total);
    if (dialogMaximum != -1)
        QCOMPARE(dialogMaximum, total);
    QVERIFY(!QApplication::overrideCursor());

    // The report is the one written without a pause: same text, same pictures.
    QTextDocument *shown = reportWindow()->view()->document();
    // Generates the same analysis again by a direct call as the reference for the comparison. The
    // pointer held here deletes that document at the end of the test.
    std::unique_ptr<QTextDocument> direct(report->generate(m_shell->model->analysis()->active(), true));
    QCOMPARE(shown->toPlainText(), direct->toPlainText());
    for (const char *tag : {"0sigstrength", "0phyrate", "1upTCP", "1downLoss"}) {
        const QUrl name(QStringLiteral("report://") + QLatin1String(tag));
        const QImage a = shown->resource(QTextDocument::ImageResource, name).value<QImage>();
        // The null check is needed because two missing pictures would compare as equal.
        QVERIFY2(!a.isNull(), tag);
        QCOMPARE(a, direct->resource(QTextDocument::ImageResource, name).value<QImage>());
    }
}

void TestReportCommands::reportSavesAsPdfUnderTheNameAsChosen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("without suffix") << "ward-report";
    QTest::newRow("with suffix") << "ward-report.pdf";
}

void TestReportCommands::reportSavesAsPdfUnderTheNameAsChosen()
{
    QFETCH(QString, name);
    selectAssessment();
    action("generateReportAction")->trigger();
    const QString typed = m_dir.filePath(name);
    // A name typed without the filter's extension gets it.
    const QString path = name.endsWith(QLatin1String(".pdf")) ? typed : typed + QStringLiteral(".pdf");
    // Both rows lead to ward-report.pdf in the shared folder: "ward-report" gains the suffix and
    // "ward-report.pdf" keeps it. Without the removal, the second row could pass on the file
    // written by the first.
    QFile::remove(path);
    // With no folder remembered, the dialog starts in the documents folder.
    QSettings().remove(QStringLiteral("ReportWindow/savePath"));
    QString start;
    answerFileDialog(typed, &start);
    // The entry is found by position, first menu and first item, and its text is checked so that a
    // reordered menu fails here and does not trigger something else.
    QAction *save = reportWindow()->menuBar()->actions().at(0)->menu()->actions().at(0);
    QCOMPARE(save->text(), QStringLiteral("Save"));
    save->trigger();
    QCOMPARE(start, QDir(m_shell->ui->defaultDirectory()).absolutePath());
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    if (path != typed)
        QVERIFY(!QFile::exists(typed));
    // The pages carry the report's decoration.
    const QString text = pdfText(path);
    // Only the checks of the page text depend on the tool. The file's existence, its signature and
    // its name have already been checked by this point.
    if (text.isEmpty())
        QSKIP("pdftotext (poppler-utils) is missing: scripts/install-deps.sh installs it");
    QVERIFY(text.contains(QStringLiteral("Page 1 of ")));
    QVERIFY(text.contains(QStringLiteral("Compliance Summary")));
}

void TestReportCommands::savingKeepsTheReportWhereItWas_data()
{
    // The position is a fraction of the scroll bar's maximum: with a maximum of 3000, 0.33 gives
    // 990 and 1.0 gives the very end.
    QTest::addColumn<double>("at");
    QTest::newRow("a third down") << 0.33;
    QTest::newRow("at the end") << 1.0;
}

// Printing lays the report out for the printer and then anew for the view; the view
// stays on the section being read, also far down the sample's report.
void TestReportCommands::savingKeepsTheReportWhereItWas()
{
    QFETCH(double, at);
    const QString copy = m_dir.filePath(QStringLiteral("sample.svProject"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(Fixture::exampleProjectPath(), copy));
    m_shell.reset();
    m_shell.reset(new RunningShell({QStringLiteral("sitrova"), copy}));
    selectAssessment();
    action("generateReportAction")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(reportWindow()));
    QTextEdit *view = reportWindow()->view();
    QScrollBar *bar = view->verticalScrollBar();
    // Laid out whole, as after a while on screen, and the scroll bar told.
    const int height = qRound(view->document()->documentLayout()->documentSize().height());
    // The bar's maximum is the document height less the visible height, which is the page step. A
    // document 5000 high in a view of 800 gives 4200 + 800 = 5000. Until this holds, the maximum
    // is not final and a fraction of it would point to the wrong place.
    QTRY_COMPARE(bar->maximum() + bar->pageStep(), height);
    bar->setValue(qRound(bar->maximum() * at));
    const int value = bar->value();
    // The text block at the top left corner of the view identifies the section being read,
    // independently of the bar's number.
    const QString shown = view->cursorForPosition(QPoint(0, 0)).block().text();

    answerFileDialog(m_dir.filePath(QStringLiteral("kept.pdf")));
    reportWindow()->saveReport();
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("kept.pdf"))));
    // Checked before the event loop runs again, so the position must already be restored when
    // saveReport() returns.
    QCOMPARE(bar->value(), value);
    // And once the layout for the view has run to its end.
    QTRY_COMPARE(bar->maximum() + bar->pageStep(), height);
    QCOMPARE(bar->value(), value);
    // An equal bar value is not enough: if the new layout had moved the text, the same number
    // would show another section.
    QCOMPARE(view->cursorForPosition(QPoint(0, 0)).block().text(), shown);
}

void TestReportCommands::reportThatCannotBeSavedSaysSo()
{
    selectAssessment();
    action("generateReportAction")->trigger();
    const QString path = m_dir.filePath(QStringLiteral("no-such-folder/ward-report.pdf"));
    QString error;
    // Both answers are arranged before saveReport(). The file dialog is answered first, and the
    // poll then waits for the notice that follows the failed write into a folder that does not
    // exist.
    answerFileDialog(path);
    answerWarning(&error);
    reportWindow()->saveReport();
    QTRY_VERIFY(!error.isEmpty());
    QCOMPARE(error, QStringLiteral("Sitrova could not save the report as %1.").arg(path));
    QVERIFY(!QFile::exists(path));
}

void TestReportCommands::reportPrintsToAPdfPrinter()
{
    selectAssessment();
    action("generateReportAction")->trigger();
    const QString path = m_dir.filePath(QStringLiteral("printed.pdf"));
    // The combo box and the line edit are found by the object names that Qt's own print dialog
    // gives them. The path is captured by value, and each lookup is checked before use so that a
    // different dialog fails clearly.
    answerNextDialog([path](QWidget *dialog) {
        auto *print = qobject_cast<QPrintDialog *>(dialog);
        QVERIFY(print);
        auto *printers = print->findChild<QComboBox *>(QStringLiteral("printers"));
        QVERIFY(printers);
        const int pdf = printers->findText(QStringLiteral("Print to File (PDF)"));
        QVERIFY(pdf >= 0);
        printers->setCurrentIndex(pdf);
        auto *file = print->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(file);
        file->setText(path);
        QMetaObject::invokeMethod(print, "accept");
    });
    // Print is at index 2 because the separator after Save takes index 1.
    QAction *print = reportWindow()->menuBar()->actions().at(0)->menu()->actions().at(2);
    QCOMPARE(print->text(), QStringLiteral("Print"));
    print->trigger();
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    const QString text = pdfText(path);
    if (text.isEmpty())
        QSKIP("pdftotext (poppler-utils) is missing: scripts/install-deps.sh installs it");
    QVERIFY(text.contains(QStringLiteral("Page 1 of ")));
    QVERIFY(text.contains(QStringLiteral("Laptop - laptop-1")));
}

void TestReportCommands::exportWritesBothFiles_data()
{
    // Whichever name is chosen, the result is the same pair: ward.csv, ward.odt and plain ward all
    // lead to both files.
    QTest::addColumn<QString>("chosen");
    QTest::newRow("csv chosen") << "ward.csv";
    QTest::newRow("odt chosen") << "ward.odt";
    QTest::newRow("no extension") << "ward";
}

void TestReportCommands::exportWritesBothFiles()
{
    QFETCH(QString, chosen);
    // A new folder for each row, so that the listing below can demand exactly the two files.
    QTemporaryDir out;
    selectAssessment();
    QString start;
    answerFileDialog(out.filePath(chosen), &start);
    action("exportDataAction")->trigger();
    QCOMPARE(start, QDir(m_shell->ui->defaultDirectory()).absolutePath());
    // entryList() sorts by name by default, so the csv file comes before the odt file.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList({"ward.csv", "ward.odt"}));

    // The values as the export of the same assessment writes them.
    QFile csv(out.filePath(QStringLiteral("ward.csv")));
    // Both files are opened in text mode, so a difference in line endings alone does not fail the
    // comparison.
    QVERIFY(csv.open(QIODevice::ReadOnly | QIODevice::Text));
    QFile expected(QStringLiteral(SV_SOURCE_DIR "/sv/report/tests/data/ward.csv"));
    QVERIFY(expected.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(QString::fromUtf8(csv.readAll()), QString::fromUtf8(expected.readAll()));

    // An ODF text document: a zip archive whose first entry names the kind.
    QFile odt(out.filePath(QStringLiteral("ward.odt")));
    QVERIFY(odt.open(QIODevice::ReadOnly));
    // A zip entry starts with a 30 byte header, followed by its name and then its data. "mimetype"
    // takes 8 bytes, so the 39 characters of the type end at byte 77, within the 100 read. The two
    // strings are adjacent only if the entry is stored uncompressed and without an extra field.
    const QByteArray head = odt.read(100);
    QVERIFY(head.startsWith("PK"));
    QVERIFY(head.contains("mimetypeapplication/vnd.oasis.opendocument.text"));
    QVERIFY(!QApplication::overrideCursor());
}

void TestReportCommands::cancelledExportWritesNothing()
{
    selectAssessment();
    // Earlier tests may have left files here, so the listing from before the command is the
    // reference.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    cancelFileDialog();
    action("exportDataAction")->trigger();
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
}

void TestReportCommands::exportThatFailsSaysSo()
{
    selectAssessment();
    const QString base = m_dir.filePath(QStringLiteral("no-such-folder/ward"));
    QString error;
    answerFileDialog(base + QStringLiteral(".csv"));
    answerWarning(&error);
    action("exportDataAction")->trigger();
    QTRY_VERIFY(!error.isEmpty());
    QVERIFY2(error.startsWith(QStringLiteral("Sitrova could not export the data.\n")), qPrintable(error));
    // The notice must name both files, although only the csv name was typed: the shared base is
    // completed with each extension.
    QVERIFY(error.contains(base + QStringLiteral(".odt")));
    QVERIFY(error.contains(base + QStringLiteral(".csv")));
}

SV_SHELL_TEST_MAIN(TestReportCommands)
#include "tst_reportcommands.moc"

// The report window with a small report: shown, saved as PDF, printed.
#include "runningshell.h"

#include "pagekit/svapplication.h"
#include "shell/reportwindow.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

// Tests the window on its own, with small hand-made documents in place of generated reports.
// setReport() fills and shows the window, and saveReport() and printReport() then block on their
// dialogs, so the answers are arranged beforehand. The documents belong to the test object and the
// temporary folder is shared by all tests.
class TestReportWindow : public QObject
{
    Q_OBJECT
private slots:
    void showsTheReportReadOnly();
    void aSecondReportReplacesTheFirst();
    void opensAtAPageSizeWithinTheScreen();
    void savesAsPdfUnderTheNameAsChosen_data();
    void savesAsPdfUnderTheNameAsChosen();
    void cancelledSaveWritesNothing();
    void printsToAPdfPrinter();
    void cancelledPrintPrintsNothing();

private:
    // The document is parented to the test object, so it outlives the window that shows it. The
    // title is the first block, which lets tests recognise a report by the start of its plain
    // text.
    QTextDocument *report(const QString &title)
    {
        auto *document = new QTextDocument(this);
        document->setHtml(QStringLiteral("<h1>%1</h1><p>Every client met its SLA.</p>").arg(title));
        return document;
    }
    QTemporaryDir m_dir;
};

void TestReportWindow::showsTheReportReadOnly()
{
    ReportWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Sitrova Report"));
    QVERIFY(!window.isVisible());
    QStringList entries;
    // Separators have no text of their own, so they are written as "-" to make their positions
    // part of the comparison.
    for (QAction *entry : window.menuBar()->actions().at(0)->menu()->actions())
        entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    QCOMPARE(window.menuBar()->actions().at(0)->text(), QStringLiteral("&File"));
    QCOMPARE(entries, QStringList({"Save", "-", "Print", "-", "Close"}));

    window.setReport(report(QStringLiteral("Ward 7")));
    QVERIFY(window.isVisible());
    QVERIFY(window.view()->isReadOnly());
    QVERIFY(window.view()->toPlainText().startsWith(QStringLiteral("Ward 7")));
    // Close is the last entry, as the list above has just confirmed.
    window.menuBar()->actions().at(0)->menu()->actions().last()->trigger();
    QVERIFY(!window.isVisible());
}

void TestReportWindow::aSecondReportReplacesTheFirst()
{
    ReportWindow window;
    QTextDocument *first = report(QStringLiteral("First"));
    window.setReport(first);
    // Hidden first, so that the visibility check below shows that setReport() brings the window
    // back by itself.
    window.hide();
    QTextDocument *second = report(QStringLiteral("Second"));
    window.setReport(second);
    QVERIFY(window.isVisible());
    QVERIFY(first->isEmpty());
    QCOMPARE(first->parent(), this); // the owner keeps it
    QVERIFY(window.view()->toPlainText().startsWith(QStringLiteral("Second")));
}

// Large enough for a report page (210 x 297 mm) where the screen has room for it,
// and within the screen's free area.
void TestReportWindow::opensAtAPageSizeWithinTheScreen()
{
    ReportWindow window;
    window.setReport(report(QStringLiteral("Ward 7")));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // An inch is 25.4 mm. At 96 dots per inch that makes about 3.78 dots per mm, so a page is 794
    // x 1123 dots.
    const qreal dotsPerMm = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 25.4;
    const QSize shown = window.view()->viewport()->size();
    // The smaller of page size and a share of the screen is required. With 1920 x 1080 available,
    // the width must reach min(794, 1536) = 794 and the height min(1123, 756) = 756.
    QVERIFY2(shown.width() >= qMin(qRound(210 * dotsPerMm), available.width() * 8 / 10)
                 && shown.height() >= qMin(qRound(297 * dotsPerMm), available.height() * 7 / 10),
             qPrintable(QStringLiteral("%1 x %2 in %3 x %4").arg(shown.width()).arg(shown.height())
                            .arg(available.width()).arg(available.height())));
    // frameGeometry() includes the title bar and borders, so the whole window has to fit, not just
    // its contents.
    QVERIFY(available.contains(window.frameGeometry()));
}

void TestReportWindow::savesAsPdfUnderTheNameAsChosen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("without suffix") << "ward-report" << "ward-report.pdf";
    QTest::newRow("with suffix") << "clinic-report.pdf" << "clinic-report.pdf";
    // The ending .v2 is not taken for a file extension: it is neither replaced nor accepted in
    // place of .pdf.
    QTest::newRow("with a dot") << "ward.v2" << "ward.v2.pdf";
}

// The first save starts in the documents folder, later ones where the last went.
void TestReportWindow::savesAsPdfUnderTheNameAsChosen()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    // Each row ends with a save that leaves a remembered folder, so the key is cleared for the
    // next row to count as a first save.
    QSettings().remove(QStringLiteral("ReportWindow/savePath"));
    // The documents folder may not exist on a test machine, so it is created for the dialog to
    // start in.
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    ReportWindow window;
    window.setReport(report(QStringLiteral("Ward 7")));
    QString start;
    answerFileDialog(m_dir.filePath(name), &start);
    window.saveReport();
    QCOMPARE(start, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QFile pdf(m_dir.filePath(written));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    if (name != written)
        QVERIFY(!QFile::exists(m_dir.filePath(name)));

    // start is overwritten by this second answer. It must now be the folder of the first save,
    // which shows that the window remembered it.
    answerFileDialog(m_dir.filePath(QStringLiteral("again.pdf")), &start);
    window.saveReport();
    QCOMPARE(start, m_dir.path());
}

void TestReportWindow::cancelledSaveWritesNothing()
{
    ReportWindow window;
    window.setReport(report(QStringLiteral("Ward 7")));
    // Other tests write into the same folder, so the count from before is compared instead of
    // expecting none.
    const int before = QDir(m_dir.path()).count();
    cancelFileDialog();
    window.saveReport();
    QCOMPARE(int(QDir(m_dir.path()).count()), before);
}

void TestReportWindow::printsToAPdfPrinter()
{
    ReportWindow window;
    window.setReport(report(QStringLiteral("Ward 7")));
    const QString path = m_dir.filePath(QStringLiteral("printed.pdf"));
    answerNextDialog([path](QWidget *dialog) {
        auto *print = qobject_cast<QPrintDialog *>(dialog);
        QVERIFY(print);
        // The dialog's own choice, as the engineer makes it: the PDF printer and a file.
        auto *printers = print->findChild<QComboBox *>(QStringLiteral("printers"));
        QVERIFY(printers);
        const int pdf = printers->findText(QStringLiteral("Print to File (PDF)"));
        QVERIFY(pdf >= 0);
        // The PDF printer is selected before the file name is entered, the same order in which a
        // user would fill in the dialog.
        printers->setCurrentIndex(pdf);
        auto *file = print->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(file);
        file->setText(path);
        QMetaObject::invokeMethod(print, "accept");
    });
    window.printReport();
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    // The signature alone would also be found in a file cut off after its header, so a minimum
    // size is required too.
    QVERIFY(pdf.size() > 500);
}

void TestReportWindow::cancelledPrintPrintsNothing()
{
    ReportWindow window;
    window.setReport(report(QStringLiteral("Ward 7")));
    const int before = QDir(m_dir.path()).count();
    // Rejecting through QDialog is enough here, since nothing in the print dialog has to be filled
    // in.
    answerNextDialog([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
    window.printReport();
    QCOMPARE(int(QDir(m_dir.path()).count()), before);
}

SV_SHELL_TEST_MAIN(TestReportWindow)
#include "tst_reportwindow.moc"

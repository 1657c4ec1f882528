// The report window with a small report: shown, saved as PDF, printed.
#include "runningshell.h"

#include "pagekit/svapplication.h"
#include "shell/reportwindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

class TestReportWindow : public QObject
{
    Q_OBJECT
private slots:
    void showsTheReportReadOnly();
    void aSecondReportReplacesTheFirst();
    void savesAsPdfUnderTheNameAsChosen_data();
    void savesAsPdfUnderTheNameAsChosen();
    void cancelledSaveWritesNothing();
    void printsToAPdfPrinter();
    void cancelledPrintPrintsNothing();

private:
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
    for (QAction *entry : window.menuBar()->actions().at(0)->menu()->actions())
        entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    QCOMPARE(window.menuBar()->actions().at(0)->text(), QStringLiteral("&File"));
    QCOMPARE(entries, QStringList({"Save", "-", "Print", "-", "Close"}));

    window.setReport(report(QStringLiteral("Ward 7")));
    QVERIFY(window.isVisible());
    QVERIFY(window.view()->isReadOnly());
    QVERIFY(window.view()->toPlainText().startsWith(QStringLiteral("Ward 7")));
    window.menuBar()->actions().at(0)->menu()->actions().last()->trigger();
    QVERIFY(!window.isVisible());
}

void TestReportWindow::aSecondReportReplacesTheFirst()
{
    ReportWindow window;
    QTextDocument *first = report(QStringLiteral("First"));
    window.setReport(first);
    window.hide();
    QTextDocument *second = report(QStringLiteral("Second"));
    window.setReport(second);
    QVERIFY(window.isVisible());
    QVERIFY(first->isEmpty());
    QCOMPARE(first->parent(), this); // the owner keeps it
    QVERIFY(window.view()->toPlainText().startsWith(QStringLiteral("Second")));
}

void TestReportWindow::savesAsPdfUnderTheNameAsChosen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("without suffix") << "ward-report" << "ward-report.pdf";
    QTest::newRow("with suffix") << "clinic-report.pdf" << "clinic-report.pdf";
    QTest::newRow("with a dot") << "ward.v2" << "ward.v2.pdf";
}

// The first save starts in the documents folder, later ones where the last went.
void TestReportWindow::savesAsPdfUnderTheNameAsChosen()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QSettings().remove(QStringLiteral("ReportWindow/savePath"));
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

    answerFileDialog(m_dir.filePath(QStringLiteral("again.pdf")), &start);
    window.saveReport();
    QCOMPARE(start, m_dir.path());
}

void TestReportWindow::cancelledSaveWritesNothing()
{
    ReportWindow window;
    window.setReport(report(QStringLiteral("Ward 7")));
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
    QVERIFY(pdf.size() > 500);
}

void TestReportWindow::cancelledPrintPrintsNothing()
{
    ReportWindow window;
    window.setReport(report(QStringLiteral("Ward 7")));
    const int before = QDir(m_dir.path()).count();
    answerNextDialog([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
    window.printReport();
    QCOMPARE(int(QDir(m_dir.path()).count()), before);
}

SV_SHELL_TEST_MAIN(TestReportWindow)
#include "tst_reportwindow.moc"

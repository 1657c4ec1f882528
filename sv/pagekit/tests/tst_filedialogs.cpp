// The shared file dialogs: the extension a typed name takes, where each kind of file
// starts, and the question before a file is replaced, through the real dialog.
#include "pagekit/filedialogs.h"
#include "testcontroller.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// A test that opens a dialog registers its answer first, because the call that opens it blocks
// until the dialog is closed. m_dir is a temporary folder shared by the tests and removed with
// this object.
class TestFileDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Types the name into the save dialog as a person would and presses Save.
    static void typeName(QWidget *dialog, const QString &name)
    {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        // The object name of the name field in Qt's own file dialog. A native dialog has no such
        // child, so the check below would fail for one.
        auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        // QSettings() finds its store by these two names, so they are set before any test uses it;
        // the ini format keeps the values in a file.
        QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Sitrova"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
    }

    void typedNameTakesTheFiltersExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        // The path withFilterExtension() must give back for the typed name and filter; no file is
        // written by this test.
        QTest::addColumn<QString>("written");
        const QString project = QStringLiteral("Sitrova Projects (*.svProject)");
        const QString pdf = QStringLiteral("PDF Files (*.pdf)");
        const QString exported = QStringLiteral("Sitrova Exported Data Files (*.odt *.csv)");
        QTest::newRow("project without extension") << "/d/ward-survey" << project << "/d/ward-survey.svProject";
        QTest::newRow("project with extension") << "/d/ward.svProject" << project << "/d/ward.svProject";
        // The extension is matched without regard to case, and the name stays as it was typed.
        QTest::newRow("project in other case") << "/d/ward.SVPROJECT" << project << "/d/ward.SVPROJECT";
        // Only the filter's extensions count, so .v2 is part of the name and .svProject goes
        // behind it.
        QTest::newRow("project with a dot in the name") << "/d/ward.v2" << project << "/d/ward.v2.svProject";
        // The dot belongs to the folder, not the file name, so .pdf is still added.
        QTest::newRow("folder with a dot") << "/d.x/report" << pdf << "/d.x/report.pdf";
        QTest::newRow("report without extension") << "/d/report" << pdf << "/d/report.pdf";
        QTest::newRow("report with extension") << "/d/report.pdf" << pdf << "/d/report.pdf";
        // Of several extensions in the filter a bare name takes the first, here .odt. The next two
        // rows show that a name ending in either one is kept.
        QTest::newRow("export without extension") << "/d/data" << exported << "/d/data.odt";
        QTest::newRow("export as csv") << "/d/data.csv" << exported << "/d/data.csv";
        QTest::newRow("export as odt") << "/d/data.odt" << exported << "/d/data.odt";
        // Neither a bare * nor an empty filter names an extension, so nothing is added.
        QTest::newRow("all files") << "/d/notes" << "All Files (*)" << "/d/notes";
        QTest::newRow("no filter") << "/d/notes" << "" << "/d/notes";
    }
    void typedNameTakesTheFiltersExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QCOMPARE(withFilterExtension(typed, filter), written);
    }

    // Through the real dialog, typed names come back with the extension.
    void saveDialogAddsTheExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("bare name") << "ward-survey" << "ward-survey.svProject";
        QTest::newRow("dotted name") << "ward.v2" << "ward.v2.svProject";
        QTest::newRow("with extension") << "ward.svProject" << "ward.svProject";
    }
    void saveDialogAddsTheExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        answerNextDialog([typed](QWidget *dialog) { typeName(dialog, typed); });
        // The dialog starts in m_dir and the typed names have no folder, so the path is expected
        // directly below it.
        const QString path = askSaveFileName(nullptr, QStringLiteral("Save Project"), m_dir.path(),
                                             QStringLiteral("Sitrova Projects (*.svProject)"));
        QCOMPARE(path, m_dir.filePath(chosen));
    }

    // A file the added extension names is replaced only when the person says so; the
    // dialog stays up for another name after a No.
    void replacingTheExtendedFileIsConfirmed()
    {
        const QString existing = m_dir.filePath(QStringLiteral("ward.v3.svProject"));
        // An empty file will do, as only its existence raises the question.
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QString question;
        // Capturing by reference works because askSaveFileName() returns only after the answers
        // have run, while question is still in scope.
        answerNextDialog([&](QWidget *dialog) {
            typeName(dialog, QStringLiteral("ward.v3"));
            // Registered after typeName() has returned, so the test counts on the question coming
            // up only once Return has been handled.
            answerNextDialog([&](QWidget *box) {
                question = qobject_cast<QMessageBox *>(box)->text();
                qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
                // An answer serves one dialog only, so each registers the next. After the No, this
                // one types a name that is still free, which ends the call.
                answerNextDialog([](QWidget *again) { typeName(again, QStringLiteral("ward-new")); });
            });
        });
        const QString path = askSaveFileName(nullptr, QStringLiteral("Save Project"), m_dir.path(),
                                             QStringLiteral("Sitrova Projects (*.svProject)"));
        // The question names the file with the added extension, not the ward.v3 that was typed.
        QCOMPARE(question, QStringLiteral("ward.v3.svProject already exists.\nDo you want to replace it?"));
        QCOMPARE(path, m_dir.filePath(QStringLiteral("ward-new.svProject")));
    }

    void cancelledDialogsAnswerNothing()
    {
        cancelFileDialog();
        QVERIFY(askSaveFileName(nullptr, QStringLiteral("Save Report"), m_dir.path(), QStringLiteral("PDF Files (*.pdf)"))
                    .isEmpty());
        // The first cancel was used up by the save dialog, so the open dialog needs its own.
        cancelFileDialog();
        QVERIFY(askOpenFileName(nullptr, QStringLiteral("Open Project"), m_dir.path(), QString()).isEmpty());
    }

    // The documents folder when there is one, else home; a remembered folder only
    // while it exists.
    void startFolders()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QDir(documents).removeRecursively();
        QCOMPARE(documentsFolder(), QDir::homePath());
        QVERIFY(QDir().mkpath(documents));
        // The same call now answers differently, so the folder is looked up on each call and not
        // kept from the first one.
        QCOMPARE(documentsFolder(), documents);

        const QString key = QStringLiteral("Test/savePath");
        QCOMPARE(rememberedFolder(key, documents), documents);
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("reports"))));
        // A file path goes in and its folder comes back: reports/ward.pdf gives reports. The file
        // itself need not exist.
        rememberFolder(key, m_dir.filePath(QStringLiteral("reports/ward.pdf")));
        QCOMPARE(rememberedFolder(key, documents), m_dir.filePath(QStringLiteral("reports")));
        // Only the folder is removed and the setting is not touched, so the fallback below comes
        // from the check that the folder exists.
        QVERIFY(QDir(m_dir.filePath(QStringLiteral("reports"))).removeRecursively());
        QCOMPARE(rememberedFolder(key, documents), documents);
    }
};

SV_PAGE_TEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"

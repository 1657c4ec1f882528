/*
 * Tests the upgrade check against a small local web server and real settings and description
 * files. A check first shows the stored description if it is newer than the running build, then
 * starts a download if one is due, and returns that download or null. What is downloaded is shown
 * by the next check, not the current one. The tests steer this with the stored description, the
 * next check date and the server's answer, and then read the same three back. Init clears settings
 * and description before each test, so each starts as a first run.
 */
#include "base/datadirs.h"
#include "base/settingsdate.h"
#include "upgradecheck.h"
#include "upgradeinfo.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// A one-page web server on loopback that answers every GET with the status and body
// it is given, and counts the requests.
class HttpStub : public QObject
{
    Q_OBJECT
public:
    // No port is given, so the system picks a free one and url() has to ask the server for it.
    HttpStub()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, &HttpStub::answer);
    }

    QUrl url() const
    {
        return QUrl(QString("http://127.0.0.1:%1/upgrade-check/sv-upgrade.xml").arg(m_server.serverPort()));
    }
    void setAnswer(int status, const QByteArray &body)
    {
        m_status = status;
        m_body = body;
    }
    int requests() const { return m_requests; }
    QByteArray lastRequestLine() const { return m_requestLine; }

private slots:
    void answer()
    {
        QTcpSocket *socket = m_server.nextPendingConnection();
        // A request may arrive in several pieces. They are gathered until the blank line that ends
        // the headers. The buffer belongs to the stub and not to the connection, so requests have
        // to come one after another.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_buffer += socket->readAll();
            if (!m_buffer.contains("\r\n\r\n"))
                return;
            m_requestLine = m_buffer.left(m_buffer.indexOf("\r\n"));
            m_buffer.clear();
            ++m_requests;
            // The body is appended as raw bytes after the header has been converted, so its UTF-8
            // text stays as it was and Content-Length matches its size.
            socket->write(QString("HTTP/1.1 %1 Status\r\nContent-Type: text/xml\r\n"
                                  "Content-Length: %2\r\nConnection: close\r\n\r\n")
                              .arg(m_status)
                              .arg(m_body.size())
                              .toLatin1() +
                          m_body);
            // Closes only after the pending bytes have been written, so the answer is not cut off.
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    QTcpServer m_server;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_buffer;
    QByteArray m_requestLine;
    int m_requests = 0;
};

// The markup is escaped so that the XML parser sees plain text: <b> is stored as &lt;b&gt; and
// reads back as <b>. Both values go into one arg() call, so a %1 within a version or text would
// not be replaced again.
static QByteArray description(const QString &version, const QString &text = "<b>New</b> release")
{
    return QString("<upgrade><version>%1</version><description>%2</description></upgrade>")
        .arg(version, text.toHtmlEscaped())
        .toUtf8();
}

// Records the descriptions checkForUpgrade hands over to be shown.
struct Shown
{
    int shown = 0;
    QString text;
    std::function<void(const QString &)> show()
    {
        // The function keeps a pointer to this object, so the Shown has to live as long as the
        // function may be called.
        return [this](const QString &description) {
            ++shown;
            text = description;
        };
    }
};

// For checks that must show nothing.
static void noDescription(const QString &description)
{
    // QFAIL leaves only this function. The test is marked as failed but runs on.
    QFAIL(qPrintable("a description was shown: " + description));
}

class TestUpgradeCheck : public QObject
{
    Q_OBJECT

    static void writeDescriptionFile(const QByteArray &content)
    {
        // The file is closed when it goes out of scope, so the content is complete on disk before
        // the check reads it.
        QFile file(upgradeDescriptionPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    static QByteArray descriptionFile()
    {
        QFile file(upgradeDescriptionPath());
        // A missing file gives the same empty array as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QDate nextCheck() { return readSettingsDate(QSettings(), "UpgradeCheck/nextCheckOn"); }
    static void setNextCheck(const QDate &date)
    {
        QSettings settings;
        writeSettingsDate(settings, "UpgradeCheck/nextCheckOn", date);
    }
    // Runs the download that checkForUpgrade started and gives its outcome.
    static bool finish(DownloadFile *download)
    {
        // Null means that no download was started, which counts as not successful.
        if (!download)
            return false;
        // Both spies are set up before the event loop runs, as the download can end and delete
        // itself within the first wait.
        QSignalSpy done(download, &DownloadFile::finished);
        QSignalSpy deleted(download, &QObject::destroyed);
        if (!done.wait(10000))
            return false;
        // It deletes itself when done.
        if (!QTest::qWaitFor([&] { return deleted.count() == 1; }, 2000))
            return false;
        // The spy holds its own copy of the argument, so the outcome can be read after the
        // download is gone.
        return done.at(0).at(0).toBool();
    }

private slots:
    // Names and format have to be set before the first QSettings object, since these decide which
    // file it opens. The version is the build that the descriptions are compared with: 16 December
    // 2010, 05:00.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("Norvane");
        QCoreApplication::setApplicationName("Sitrova");
        QCoreApplication::setApplicationVersion("1.2.0, 2010.12.16.05");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        initDataDirs("Sitrova", "Norvane");
    }
    void init()
    {
        QSettings().clear();
        QFile::remove(upgradeDescriptionPath());
    }

    // A version text is a name, one comma and a stamp of year, month, day and hour. If one part is
    // wrong the whole record stays empty, so a good name is never paired with a bad stamp.
    void versionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("stamp");
        QTest::newRow("build") << "1.2.0, 2010.12.16.05"
                               << "1.2.0" << QDateTime(QDate(2010, 12, 16), QTime(5, 0));
        QTest::newRow("blanks") << " 2.0 ,2011.01.02.23 "
                                << "2.0" << QDateTime(QDate(2011, 1, 2), QTime(23, 0));
        QTest::newRow("no comma") << "1.2.0 2010.12.16.05"
                                  << "" << QDateTime();
        QTest::newRow("two commas") << "1.2.0, beta, 2010.12.16.05"
                                    << "" << QDateTime();
        QTest::newRow("bad stamp") << "1.2.0, 2010-12-16"
                                   << "" << QDateTime();
        // Hours run from 0 to 23, so 24 is not read as midnight of the next day.
        QTest::newRow("hour 24") << "1.2.0, 2010.12.16.24"
                                 << "" << QDateTime();
        QTest::newRow("empty") << ""
                               << "" << QDateTime();
    }
    void versionText()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QDateTime, stamp);
        const VersionRecord record = VersionRecord::fromText(text);
        QCOMPARE(record.name, name);
        QCOMPARE(record.stamp, stamp);
    }

    // The stamp has to be later than that of the build: 06 is shown against 05, an equal one is
    // not. A file without a readable version or without a description shows nothing.
    void storedDescriptionIsShownWhenNewer_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("shown");
        QTest::newRow("an hour later") << description("1.2.1, 2010.12.16.06") << true;
        QTest::newRow("same build") << description("1.2.0, 2010.12.16.05") << false;
        QTest::newRow("earlier") << description("1.1.0, 2010.01.01.00") << false;
        QTest::newRow("no comma") << description("1.3.0 2011.01.01.00") << false;
        QTest::newRow("two commas") << description("1.3.0, x, 2011.01.01.00") << false;
        QTest::newRow("no description") << QByteArray("<u><version>1.3.0, 2011.01.01.00</version></u>") << false;
        QTest::newRow("malformed") << QByteArray("<u><version>1.3.0, 2011.01.01.00</version>") << false;
        // The first version element is from 2011 and newer than the build, the second from 2000
        // and older. Being shown proves that the first one was used.
        QTest::newRow("any root name, first element counts")
            << QByteArray("<x><version>1.3.0, 2011.01.01.00</version><version>0, 2000.01.01.00</version>"
                          "<description>&lt;b&gt;New&lt;/b&gt; release</description></x>")
            << true;
    }
    void storedDescriptionIsShownWhenNewer()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, shown);
        writeDescriptionFile(file);
        // Three days ahead no download is due, so the check returns null and the stored file alone
        // decides the outcome.
        setNextCheck(QDate::currentDate().addDays(3));
        Shown box;
        QVERIFY(!checkForUpgrade(box.show()));
        QCOMPARE(box.shown, shown ? 1 : 0);
        if (shown) {
            QCOMPARE(box.text, QStringLiteral("<b>New</b> release"));
        }
    }

    // With no date stored, nothing is fetched; the first check is put off until the next day.
    void theFirstRunOnlySetsTomorrow()
    {
        HttpStub server;
        QSettings().setValue("UpgradeCheck/url", server.url());
        QVERIFY(!checkForUpgrade(noDescription));
        QCOMPARE(nextCheck(), QDate::currentDate().addDays(1));
        // Gives the event loop time to deliver a request if one had been sent. Without the wait
        // the count would be 0 in either case.
        QTest::qWait(100);
        QCOMPARE(server.requests(), 0);
    }

    void aDueDownloadStoresTheDescriptionAndWaitsAWeek()
    {
        HttpStub server;
        const QByteArray offered = description("1.3.0, 2011.02.03.04");
        server.setAnswer(200, offered);
        QSettings().setValue("UpgradeCheck/url", server.url());
        // A date of today already counts as due.
        setNextCheck(QDate::currentDate());
        // Nothing is stored yet, so nothing may be shown, not even the description that this
        // download brings.
        QVERIFY(finish(checkForUpgrade(noDescription)));
        QCOMPARE(server.requests(), 1);
        QCOMPARE(server.lastRequestLine(), QByteArray("GET /upgrade-check/sv-upgrade.xml HTTP/1.1"));
        QCOMPARE(descriptionFile(), offered);
        // Success puts the next check seven days off; a failure puts it one day off.
        QCOMPARE(nextCheck(), QDate::currentDate().addDays(7));
        QCOMPARE(QSettings().value("UpgradeCheck/url").toString(), server.url().toString());
        // No partly written file may remain beside the description. The trailing dot in the filter
        // keeps the finished file itself from matching.
        QVERIFY(QDir(dataDir()).entryList(QDir::Files).filter("sv-upgrade.xml.").isEmpty());

        // The next run shows it and downloads nothing.
        Shown box;
        QVERIFY(!checkForUpgrade(box.show()));
        QCOMPARE(box.shown, 1);
        QCOMPARE(server.requests(), 1);
    }

    // Status, content and connection can each make a download fail. A failure must leave the
    // stored file byte for byte as it was.
    void aFailedDownloadKeepsTheOldDescriptionAndTriesTomorrow_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("serverUp");
        // The body is valid and newer than the build, so only the status can cause the failure.
        QTest::newRow("not found") << 404 << description("9.0.0, 2030.01.01.00") << true;
        QTest::newRow("server error") << 500 << QByteArray("oops") << true;
        // 204 is a success status, but with no body there is no description to store.
        QTest::newRow("no content") << 204 << QByteArray() << true;
        QTest::newRow("not XML") << 200 << QByteArray("<html><body>moved") << true;
        QTest::newRow("no description") << 200 << QByteArray("<u><version>9, 2030.01.01.00</version></u>") << true;
        QTest::newRow("no version") << 200 << QByteArray("<u><description>x</description></u>") << true;
        QTest::newRow("connection refused") << 200 << description("9.0.0, 2030.01.01.00") << false;
    }
    void aFailedDownloadKeepsTheOldDescriptionAndTriesTomorrow()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, serverUp);
        const QByteArray old = description("1.2.5, 2010.12.20.00");
        writeDescriptionFile(old);
        // Held by pointer so that the server can be destroyed after its address has been stored.
        // Nothing listens on that port then, and the connection is refused.
        auto server = std::make_unique<HttpStub>();
        server->setAnswer(status, body);
        QSettings().setValue("UpgradeCheck/url", server->url());
        if (!serverUp)
            server.reset();
        // Three days overdue. The next date is counted from today and not from this one, so it
        // ends up tomorrow.
        setNextCheck(QDate::currentDate().addDays(-3));
        Shown box; // the old description is newer than this build
        QVERIFY(!finish(checkForUpgrade(box.show())));
        // The old description is shown although the download fails, since showing it does not wait
        // for the outcome.
        QCOMPARE(box.shown, 1);
        if (server)
            QCOMPARE(server->requests(), 1);
        QCOMPARE(descriptionFile(), old);
        QCOMPARE(nextCheck(), QDate::currentDate().addDays(1));
    }

    void forceCheckDownloadsAtEveryStart()
    {
        HttpStub server;
        server.setAnswer(200, description("1.3.0, 2011.02.03.04"));
        QSettings settings;
        settings.setValue("UpgradeCheck/url", server.url());
        settings.setValue("UpgradeCheck/forceCheck", true);
        // Far from due, so both downloads below happen because of forceCheck alone.
        setNextCheck(QDate::currentDate().addDays(30));
        QVERIFY(finish(checkForUpgrade(noDescription)));
        Shown box;
        // Shows what the first call stored and still downloads again, hence one description and
        // two requests.
        QVERIFY(finish(checkForUpgrade(box.show())));
        QCOMPARE(server.requests(), 2);
        QCOMPARE(box.shown, 1);
    }

    // An unreadable date is not treated like a missing one: a missing date waits until tomorrow,
    // this one starts the download at once.
    void anUnreadableDateCountsAsDue()
    {
        HttpStub server;
        server.setAnswer(200, description("1.3.0, 2011.02.03.04"));
        QSettings settings;
        settings.setValue("UpgradeCheck/url", server.url());
        settings.setValue("UpgradeCheck/nextCheckOn", "the day after tomorrow");
        QVERIFY(finish(checkForUpgrade(noDescription)));
        QCOMPARE(server.requests(), 1);
    }

    // Writes under a German default locale and reads under a French one. The stored text keeps
    // English day and month names, so a date survives a change of the user's language.
    void settingsDatesIgnoreTheLocale()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        {
            QSettings settings;
            writeSettingsDate(settings, "UpgradeCheck/nextCheckOn", QDate(2010, 12, 16));
        }
        QCOMPARE(QSettings().value("UpgradeCheck/nextCheckOn").toString(), QStringLiteral("Thu Dec 16 2010"));
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        QCOMPARE(nextCheck(), QDate(2010, 12, 16));
        QLocale::setDefault(before);
    }
};

// A core application without a GUI is enough: its event loop serves the sockets, timers and
// deferred deletions used here.
QTEST_GUILESS_MAIN(TestUpgradeCheck)
#include "tst_upgradecheck.moc"

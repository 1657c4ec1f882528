// The test device's web configuration page against a small HTTP server on loopback:
// a device that answers, one that says 404, a closed port and one that never answers;
// and hostile ones: an endless answer or header, a drip of one byte at a time, a page
// of many endless frames.
#include "pages/advanced/deviceconfigwidget.h"
#include "testcontroller.h"

#include "base/notice.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>
#include <memory>

namespace {

// Answers each request with the next reply of its list (the last one repeats), or not
// at all; records the paths asked and the bytes of answer sent.
class DeviceServer : public QTcpServer
{
public:
    enum Answer { Status, NotFound, Silent, Endless, Drip, EndlessHeader, Frames };
    static constexpr int frameCount = 200;
    explicit DeviceServer(Answer answer) : DeviceServer(QList<Answer>{answer}) {}
    explicit DeviceServer(const QList<Answer> &answers) : m_answers(answers)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] { serve(socket, *request); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(serverPort()); }
    QStringList paths;
    qint64 bytesSent = 0;

    // Waits until the peer takes no more of an endless answer; false when it goes on
    // taking it for the whole time.
    bool waitUntilNoLongerRead(int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        for (qint64 seen = -1; clock.elapsed() < timeoutMs;) {
            if (bytesSent == seen)
                return true;
            seen = bytesSent;
            QTest::qWait(500);
        }
        return false;
    }

private:
    void serve(QTcpSocket *socket, QByteArray &request)
    {
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        paths << QString::fromLatin1(request.split(' ').value(1));
        request.clear();
        const Answer answer = m_answers.value(paths.size() - 1, m_answers.last());
        switch (answer) {
        case Silent:
            return;
        case Endless:
            return sendEndlessly(socket, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>",
                                 QByteArray(64 * 1024, 'x'));
        case EndlessHeader:
            return sendEndlessly(socket, "HTTP/1.1 200 OK\r\n", QByteArray("X-Pad: ") + QByteArray(1000, 'a') + "\r\n");
        case Drip:
            return drip(socket);
        default:
            break;
        }
        QByteArray body = "<html><body>not here</body></html>";
        if (answer == Status) {
            body = "<html><head><title>Device Status</title></head><body style='margin:0'>"
                   "<a id='current' href='/current/clients.html' style='display:block;height:40px'>clients</a>"
                   "<a id='config' href='/config/radio.html' style='display:block;height:40px'>radio</a>"
                   "<a id='file' href='file:///etc/current' style='display:block;height:40px'>file</a>"
                   "</body></html>";
        } else if (answer == Frames) {
            body = "<html><head><title>Device Frames</title></head><body>";
            for (int i = 0; i < frameCount; ++i)
                body += "<iframe src='/frame/" + QByteArray::number(i) + "'></iframe>";
            body += "</body></html>";
        }
        socket->write((answer == NotFound ? "HTTP/1.0 404 Not Found\r\n" : "HTTP/1.0 200 OK\r\n") +
                      QByteArray("Content-Type: text/html\r\nContent-Length: ") + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    // The start of an answer, then the piece again and again, as fast as the peer takes it.
    void sendEndlessly(QTcpSocket *socket, const QByteArray &start, const QByteArray &piece)
    {
        socket->write(start);
        const QByteArray chunk = piece.repeated(qMax(1, 64 * 1024 / piece.size()));
        auto more = [this, socket, chunk] {
            if (socket->bytesToWrite() < 4 * chunk.size()) {
                socket->write(chunk);
                bytesSent += chunk.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    // A complete answer, one byte at a time.
    void drip(QTcpSocket *socket)
    {
        auto *left = new QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + QByteArray(100, 'x'));
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket, left, timer] {
            socket->write(left->left(1));
            left->remove(0, 1);
            if (left->isEmpty())
                timer->stop();
        });
        connect(socket, &QObject::destroyed, [left] { delete left; });
        timer->start(100);
    }

    QList<Answer> m_answers;
};

// Catches what would go to the desktop's browser.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    BrowserCatcher()
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~BrowserCatcher() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

QString shownHtml(DeviceConfigWidget &page)
{
    return page.findChild<QWebView *>()->page()->mainFrame()->toHtml();
}

QString shownText(DeviceConfigWidget &page)
{
    return page.findChild<QWebView *>()->page()->mainFrame()->toPlainText();
}

void enter(DeviceConfigWidget &page, const QString &address)
{
    auto *field = page.findChild<QLineEdit *>("urlLineEdit");
    field->setText(address);
    QTest::keyClick(field, Qt::Key_Return);
}

void clickLink(QWebView *view, const char *id)
{
    const QWebElement link = view->page()->mainFrame()->findFirstElement(QStringLiteral("#") + id);
    QVERIFY(!link.isNull());
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, link.geometry().center());
}

} // namespace

class TestDeviceConfigWidget : public QObject
{
    Q_OBJECT

private slots:
    void theInstructionsPageIsShownAtStartAndForAnEmptyAddress()
    {
        DeviceConfigWidget page;
        auto *field = page.findChild<QLineEdit *>("urlLineEdit");
        QCOMPARE(field->maxLength(), 128);
        QCOMPARE(page.findChild<QWebView *>()->title(), QStringLiteral("Sitrova Device Not Connected"));
        QVERIFY(shownText(page).contains("Enter the IP address or host name of the device"));
        QVERIFY(!shownText(page).contains("Connecting to"));
        enter(page, "");
        QVERIFY(!shownText(page).contains("not found"));
        QVERIFY(!shownText(page).contains("Connecting to"));
    }

    void theBuiltInPageIsJoinedInOrder()
    {
        const QString plain = DeviceConfigWidget::instructionsPage(QString(), false);
        QVERIFY(plain.startsWith("<html><head><title>Sitrova Device Not Connected</title>"));
        QVERIFY(plain.endsWith("the default address of the device is 192.168.1.1.</li></ol></p></body></html>"));
        const QString connecting = DeviceConfigWidget::instructionsPage("10.1.1.1", false);
        QVERIFY(connecting.endsWith("</ol></p><div id='connect'>Connecting to 10.1.1.1...</div></body></html>"));
        const QString missing = DeviceConfigWidget::instructionsPage("10.1.1.1", true);
        QVERIFY(missing.contains("</h1><div id='error'>Sitrova device at 10.1.1.1 not found.<br>Check your IP or "
                                 "host name and the physical connection to the device.</div><p>Configuration"));
        QVERIFY(!missing.contains("Connecting to"));
    }

    void aDeviceThatAnswersShowsItsOwnPages()
    {
        DeviceServer device(DeviceServer::Status);
        DeviceConfigWidget page;
        page.resize(600, 400);
        page.show();
        auto *view = page.findChild<QWebView *>();
        enter(page, device.address());
        QVERIFY(shownText(page).contains("Connecting to 127.0.0.1"));
        QTRY_COMPARE(view->title(), QStringLiteral("Device Status"));
        QCOMPARE(device.paths.first(), QStringLiteral("/cgi-bin/get_sys_client_status.cgi"));
        QCOMPARE(view->url().port(), int(device.serverPort()));

        // "current" goes to the browser; another device page stays here; a link of
        // another kind goes nowhere.
        BrowserCatcher browser;
        clickLink(view, "current");
        QTRY_COMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened.first().path(), QStringLiteral("/current/clients.html"));
        clickLink(view, "file");
        clickLink(view, "config");
        QTRY_VERIFY(device.paths.contains("/config/radio.html"));
        QCOMPARE(browser.opened.size(), 1);
        QVERIFY(!device.paths.contains("/current/clients.html"));
    }

    void anAnswerOtherThanSuccessShowsNotFound_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("404") << int(DeviceServer::NotFound);
        QTest::newRow("closed port") << -1;
        QTest::newRow("silent, past the time limit") << int(DeviceServer::Silent);
    }

    void anAnswerOtherThanSuccessShowsNotFound()
    {
        QFETCH(int, answer);
        QScopedPointer<DeviceServer> device(new DeviceServer(DeviceServer::Answer(qMax(answer, 0))));
        const QString address = device->address();
        if (answer < 0)
            device.reset();
        DeviceConfigWidget page;
        page.setProbeTimeLimit(300);
        QElapsedTimer clock;
        clock.start();
        enter(page, address);
        QTRY_VERIFY_WITH_TIMEOUT(shownText(page).contains("not found"), 10000);
        // The network stack's transfer timer is a coarse one: it may end up to 5 % early.
        if (answer == DeviceServer::Silent)
            QVERIFY2(clock.elapsed() >= 285, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(shownText(page).contains("Sitrova device at 127.0.0.1 not found."));
        QVERIFY(shownHtml(page).contains("id=\"error\""));
        QVERIFY(!shownText(page).contains("Connecting to"));
    }

    void theTypedHostIsShownAsTextNotMarkup()
    {
        DeviceConfigWidget page;
        page.setProbeTimeLimit(300);
        enter(page, "dev<b>ice</b>");
        QTRY_VERIFY_WITH_TIMEOUT(shownText(page).contains("not found"), 10000);
        QVERIFY(shownText(page).contains("Sitrova device at dev<b>ice</b>"));
        QVERIFY(page.findChild<QWebView *>()->page()->mainFrame()->findAllElements("b").count() == 0);
        QVERIFY(DeviceConfigWidget::instructionsPage("<script>x</script>", true).contains("&lt;script&gt;x"));
    }

    void anAnswerToAnEarlierAddressIsIgnored()
    {
        DeviceServer first(DeviceServer::Silent);
        DeviceServer second(DeviceServer::Silent);
        DeviceConfigWidget page;
        page.setProbeTimeLimit(60000);
        enter(page, first.address());
        QTRY_COMPARE(first.paths.size(), 1);
        enter(page, QStringLiteral("localhost:%1").arg(second.serverPort()));
        QTRY_COMPARE(second.paths.size(), 1);
        // The first probe was given up, and that is no news of the second device.
        QTest::qWait(200);
        QVERIFY(shownText(page).contains("Connecting to localhost..."));
        QVERIFY(!shownText(page).contains("not found"));

        DeviceServer device(DeviceServer::Status);
        enter(page, device.address());
        QTRY_COMPARE(page.findChild<QWebView *>()->title(), QStringLiteral("Device Status"));
    }

    void anEndlessOrDrippingProbeEndsAsNotFoundWithinItsLimits_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("endless") << int(DeviceServer::Endless);
        QTest::newRow("endless header") << int(DeviceServer::EndlessHeader);
        QTest::newRow("one byte every 100 ms") << int(DeviceServer::Drip);
    }

    void anEndlessOrDrippingProbeEndsAsNotFoundWithinItsLimits()
    {
        QFETCH(int, answer);
        DeviceServer device{DeviceServer::Answer(answer)};
        DeviceConfigWidget page;
        QCOMPARE(page.probeTimeLimit(), DeviceConfigWidget::defaultProbeTimeLimit);
        QCOMPARE(page.answerByteLimit(), DeviceConfigWidget::defaultAnswerByteLimit);
        page.setProbeTimeLimit(1500);
        page.setAnswerByteLimit(1024 * 1024);
        QElapsedTimer clock;
        clock.start();
        enter(page, device.address());
        // Each drip starts the transfer's own idle timer again: only a limit on the
        // whole probe ends it.
        QTRY_VERIFY_WITH_TIMEOUT(shownText(page).contains("Sitrova device at 127.0.0.1 not found."), 20000);
        QVERIFY(clock.elapsed() < 8000);
        QVERIFY(device.waitUntilNoLongerRead());
        // The limit, and what the sockets of both sides hold besides.
        QVERIFY2(device.bytesSent < 32 * 1024 * 1024, QByteArray::number(device.bytesSent));
        if (answer == DeviceServer::Drip)
            QVERIFY2(clock.elapsed() >= 1500, QByteArray::number(clock.elapsed()));
    }

    void anEndlessPageIsCutAtTheByteLimit()
    {
        DeviceServer device({DeviceServer::Status, DeviceServer::Endless});
        DeviceConfigWidget page;
        page.setAnswerByteLimit(1024 * 1024);
        enter(page, device.address());
        QTRY_COMPARE(device.paths.size(), 2);
        QTRY_VERIFY(device.bytesSent > 0);
        QVERIFY(device.waitUntilNoLongerRead());
        // The limit, and what the sockets of both sides hold besides.
        // What the page has read is reported every 300 ms at most: more may pass, but
        // it ends.
        QVERIFY2(device.bytesSent < 1024 * 1024 * 1024, QByteArray::number(device.bytesSent));
    }

    // The network access reads a header a byte at a time while more has come: a device
    // that answers its page with an endless header held it, and every later probe read
    // "not found". The header is cut, and the next device is found.
    void aProbeAfterAnEndlessHeaderSucceeds()
    {
        DeviceServer endless({DeviceServer::Status, DeviceServer::EndlessHeader});
        DeviceConfigWidget page;
        auto *view = page.findChild<QWebView *>();
        enter(page, endless.address());
        QTRY_VERIFY(endless.paths.size() >= 2);
        QTRY_VERIFY(endless.bytesSent > 0);

        DeviceServer device(DeviceServer::Status);
        enter(page, device.address());
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("Device Status"), 15000);
        QCOMPARE(view->url().port(), int(device.serverPort()));
        QVERIFY(endless.waitUntilNoLongerRead());
        // The header limit for each try of the network access, and what the sockets of
        // both sides hold besides.
        QVERIFY2(endless.bytesSent < 16 * 1024 * 1024, QByteArray::number(endless.bytesSent));
    }

    // Each of 200 frames alone may bring the limit of an answer: the page as a whole is
    // stopped at its own.
    void aPageOfManyEndlessFramesIsCutAsOneLoad()
    {
        Notifications notifications;
        NoticeRouter router(&notifications);
        router.install();
        QSignalSpy notices(&notifications, &Notifications::notify);
        DeviceServer device({DeviceServer::Frames, DeviceServer::Frames, DeviceServer::Endless});
        DeviceConfigWidget page;
        QCOMPARE(page.loadByteLimit(), DeviceConfigWidget::defaultLoadByteLimit);
        page.setLoadByteLimit(8 * 1024 * 1024);
        enter(page, device.address());
        QTRY_VERIFY(device.bytesSent > 0);
        QVERIFY(device.waitUntilNoLongerRead());
        // The limit, and what the sockets of both sides hold besides.
        QVERIFY2(device.bytesSent < 128 * 1024 * 1024, QByteArray::number(device.bytesSent));
        QVERIFY2(device.paths.size() < 2 + DeviceServer::frameCount, QByteArray::number(device.paths.size()));
        QTRY_COMPARE(notices.count(), 1);
        const Notice notice = notices.first().first().value<Notice>();
        QCOMPARE(notice.types(), Notice::Types(Notice::Warning));
        QCOMPARE(notice.message(),
                 QStringLiteral("Sitrova device at 127.0.0.1: the page brought more than 8 MiB and was stopped."));
    }

    void pluginsAndJavaAreOff()
    {
        DeviceConfigWidget page;
        QWebSettings *settings = page.findChild<QWebView *>()->settings();
        QVERIFY(!settings->testAttribute(QWebSettings::PluginsEnabled));
        QVERIFY(!settings->testAttribute(QWebSettings::JavaEnabled));
    }
};

SV_PAGE_TEST_MAIN(TestDeviceConfigWidget)
#include "tst_deviceconfigwidget.moc"

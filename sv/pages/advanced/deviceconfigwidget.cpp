/*
 * Probes a typed device address with one HTTP request and shows either the device's pages or
 * built-in instructions. Enter leads to onUrlChanged, which drops the earlier probe, cuts the
 * relay's connections and starts a new request and its timer. The reply, a timeout and a cut
 * answer all end in onNetworkReply, which loads the probed URL or shows the not-found text. The
 * web view shares the probe's network access, so its traffic passes the same relay and limits, and
 * m_probe tells the awaited reply from the others.
 */
#include "deviceconfigwidget.h"
#include "boundednetworkaccess.h"
#include "devicepagerelay.h"

#include "base/notice.h"
#include "base/trace.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

static int traceLevel = 1;

namespace {

// The scheme is the only thing checked; a relative or empty URL has none and so does not pass.
bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

DeviceConfigWidget::DeviceConfigWidget(QWidget *parent)
    : QWidget(parent), m_address(new QLineEdit(this)), m_view(new QWebView(this)),
      m_network(new BoundedNetworkAccess(this)), m_probeTimer(new QTimer(this))
{
    DevicePageRelay *relay = m_network->relay();
    relay->setAnswerLimits({headerByteLimit, defaultAnswerByteLimit});
    relay->setLoadByteLimit(defaultLoadByteLimit);
    connect(relay, &DevicePageRelay::loadLimitReached, this, &DeviceConfigWidget::onLoadLimitReached);
    // An answer without a length of its own would seem complete when cut: the probe's
    // is not taken.
    connect(relay, &DevicePageRelay::answerCut, this, [this] {
        if (m_probe)
            m_probe->abort();
    });
    m_view->page()->setNetworkAccessManager(m_network);
    // Whatever the page goes on to fetch counts towards the load its main frame began.
    connect(m_view->page()->mainFrame(), &QWebFrame::loadStarted, relay, &DevicePageRelay::startLoad);
    m_probeTimer->setSingleShot(true);
    m_probeTimer->setTimerType(Qt::PreciseTimer);
    m_probeTimer->setInterval(defaultProbeTimeLimit);
    // Aborting makes the probe finish with an error, so a timeout takes the same path as a refused
    // connection and ends in the not-found page. With no probe awaited it does nothing.
    connect(m_probeTimer, &QTimer::timeout, this, [this] {
        if (m_probe)
            m_probe->abort();
    });
    m_address->setObjectName(QStringLiteral("urlLineEdit"));
    m_address->setMaxLength(128);
    QWebSettings *settings = m_view->settings();
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavaEnabled, false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Sitrova Device Address (IP or host name): "), this), 0, 0);
    grid->addWidget(m_address, 0, 1);
    grid->addWidget(m_view, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);

    connect(m_address, &QLineEdit::returnPressed, this, &DeviceConfigWidget::onUrlChanged);
    connect(m_view, &QWebView::linkClicked, this, &DeviceConfigWidget::onLinkClicked);
    // This signal comes for each reply of the shared network access, the web view's included, so
    // the slot has to pick out the probe.
    connect(m_network, &QNetworkAccessManager::finished, this, &DeviceConfigWidget::onNetworkReply);
    showInstructions(QString(), false);
}

void DeviceConfigWidget::setProbeTimeLimit(int milliseconds)
{
    // If a probe is under way, the running timer starts again with the new interval.
    m_probeTimer->setInterval(milliseconds);
}

int DeviceConfigWidget::probeTimeLimit() const
{
    return m_probeTimer->interval();
}

void DeviceConfigWidget::setAnswerByteLimit(qint64 bytes)
{
    // The relay takes both limits together, so the fixed header limit is passed again.
    m_network->relay()->setAnswerLimits({headerByteLimit, bytes});
}

qint64 DeviceConfigWidget::answerByteLimit() const
{
    return m_network->relay()->answerLimits().answerBytes;
}

void DeviceConfigWidget::setLoadByteLimit(qint64 bytes)
{
    m_network->relay()->setLoadByteLimit(bytes);
}

qint64 DeviceConfigWidget::loadByteLimit() const
{
    return m_network->relay()->loadByteLimit();
}

QString DeviceConfigWidget::instructionsPage(const QString &host, bool notFound)
{
    // The host is typed text that goes into HTML, so it is escaped: "<b>" is shown as typed and
    // not taken as a tag.
    const QString shownHost = host.toHtmlEscaped();
    QString page = QStringLiteral(
        "<html><head><title>Sitrova Device Not Connected</title><style>h1 {color: black;font-weight: bold;font-size: "
        "2em;}#error {color: red;font-weight: bold;font-size: 1.5em;}#connect {color: gray;font-weight: "
        "bold;}</style></head><body><h1>Sitrova WiFi or Sitrova Ethernet Device Configuration</h1>");
    if (notFound)
        page += QStringLiteral("<div id='error'>Sitrova device at ") + shownHost +
                QStringLiteral(" not found.<br>Check your IP or host name and the physical connection to the "
                               "device.</div>");
    page += QStringLiteral(
        "<p>Configuration requires an Ethernet connection to the Sitrova device.  Please follow the steps outlined "
        "below:<br><ol><li>If the Sitrova device is not powered on, please turn it on now.</li><li>Using a standard "
        "Ethernet cable connect the control Ethernet port to this computer.  Note: your device does not need to be "
        "directly connected to your computer, but if there is an intervening switch or hub the device will need to "
        "be reachable (routable).</li><li>Enter the IP address or host name of the device in the box above and press "
        "&lt;Enter&gt;. Note: the default address of the device is 192.168.1.1.</li></ol></p>");
    // An empty host with notFound false gives the steps alone, a host adds the "Connecting to"
    // line, and notFound gives the red error above the steps instead.
    if (!notFound && !host.isEmpty())
        page += QStringLiteral("<div id='connect'>Connecting to ") + shownHost + QStringLiteral("...</div>");
    page += QStringLiteral("</body></html>");
    return page;
}

void DeviceConfigWidget::showInstructions(const QString &host, bool notFound)
{
    // Undoes the delegation that a successful probe switched on for the device's own pages.
    m_view->page()->setLinkDelegationPolicy(QWebPage::DontDelegateLinks);
    m_view->setHtml(instructionsPage(host, notFound), QUrl());
}

void DeviceConfigWidget::onUrlChanged()
{
    if (m_probe) {
        // Its answer no longer counts.
        QNetworkReply *stale = m_probe;
        // abort() makes the reply finish, which calls onNetworkReply. With m_probe already
        // cleared, that call only schedules the reply's deletion; otherwise it would show the old
        // device as not found.
        m_probe = nullptr;
        stale->abort();
    }
    // Nothing of an earlier device, or of a load that never ended, goes on.
    m_network->relay()->closeAll();
    const QString typed = m_address->text();
    // The timer of a dropped probe may still be running here; when it fires it finds no probe and
    // does nothing.
    if (typed.isEmpty()) {
        showInstructions(QString(), false);
        return;
    }
    // The typed text may carry a port: "myhost:8080" is probed on port 8080, while the messages
    // name the host "myhost" alone.
    const QUrl url(QStringLiteral("http://") + typed + QStringLiteral("/cgi-bin/get_sys_client_status.cgi"));
    // A text that makes no host is still named as typed.
    m_probeHost = url.host().isEmpty() ? typed : url.host();
    showInstructions(m_probeHost, false);
    // The probe is counted as a load of its own. Without this, the bytes of an earlier page would
    // count against it, and after a load that passed its limit the probe would be cut at its first
    // piece.
    m_network->relay()->startLoad();
    m_probe = m_network->get(QNetworkRequest(url));
    m_probeTimer->start();
}

void DeviceConfigWidget::onNetworkReply(QNetworkReply *reply)
{
    // The reply is still emitting its signal, so it must not be deleted at once.
    reply->deleteLater();
    if (reply != m_probe)
        return;
    // From here on neither the timer nor a cut answer can abort this reply.
    m_probe = nullptr;
    m_probeTimer->stop();
    if (reply->error() != QNetworkReply::NoError) {
        // The user info is left out so that a typed password does not reach the trace.
        SV_TRACE_DEBUG << "device probe of" << reply->url().toString(QUrl::RemoveUserInfo) << "failed:" << reply->errorString();
        showInstructions(m_probeHost, true);
        return;
    }
    m_view->load(reply->url());
    // Clicks now go to onLinkClicked instead of being followed by the view itself.
    m_view->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
}

void DeviceConfigWidget::onLoadLimitReached()
{
    // The relay has already closed its connections; this stops the view from going on with the
    // load.
    m_view->stop();
    // The limit is shown in whole MiB, rounded down: 33554432 bytes give 32.
    Warning() << "Sitrova device at " << m_probeHost << ": the page brought more than "
              << m_network->relay()->loadByteLimit() / (1024 * 1024) << " MiB and was stopped.";
}

void DeviceConfigWidget::onLinkClicked(const QUrl &url)
{
    // Schemes other than http and https, such as "file", are neither loaded nor handed to the
    // desktop.
    if (!isWebLink(url)) {
        SV_TRACE_DEBUG << "link not followed:" << url.toString(QUrl::RemoveUserInfo);
        return;
    }
    // The word is looked for in the whole URL, host and query included, and in lower case only.
    if (url.toString().contains(QLatin1String("current")))
        QDesktopServices::openUrl(url);
    else
        m_view->load(url);
}

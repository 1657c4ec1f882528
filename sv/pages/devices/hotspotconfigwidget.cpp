/*
 * Runs the connection to the reservation & relay server from a row of controls and keeps the
 * agents registered there in a table. Requests leave as signals wired to the RepoBridge, and its
 * updated, detached and error signals come back to the slots that switch the page between
 * connected and disconnected. While an answer is awaited, the controls are disabled and
 * m_requesting is set, so that an update reaching a disconnected page can be told from an expected
 * one. The address is saved when its editing ends, independently of connecting, and is then also
 * passed to the agent launcher. Export collects the table's rows by role and sends one list per
 * role.
 */
#include "hotspotconfigwidget.h"

#include "hotspotdevicemodel.h"
#include "hotspotdeviceview.h"

#include "app/repobridge.h"
#include "base/notice.h"
#include "base/trace.h"
#include "document/config.h"
#include "document/hostport.h"
#include "document/project.h"
#include "document/recordlimits.h"
#include "pagekit/pagemodel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

static int traceLevel = 1;

const QString HotspotConfigWidget::defaultServerHost = QStringLiteral("127.0.0.1");

namespace {

const QString connectTip =
    QStringLiteral("Connect and download registered agents from the Reservation & Relay Server");
const QString disconnectTip =
    QStringLiteral("Disconnect from the Reservation & Relay Server.\nNote: You must stay connected to the "
                   "Reservation & Relay Server\nin order to run an assessment with these agents.");

// The button is returned without a parent; it gets one when the constructor adds it to the grid.
// The object name lets it be found with findChild().
QPushButton *button(const QString &text, const char *objectName, const QString &tip)
{
    auto *pushButton = new QPushButton(text);
    pushButton->setObjectName(QLatin1String(objectName));
    pushButton->setToolTip(tip);
    return pushButton;
}

} // namespace

// The controls and the table are created without a parent and become children of this page when
// the grid takes them. Refresh and Export start disabled because both need a connection first.
HotspotConfigWidget::HotspotConfigWidget(QWidget *parent)
    : QWidget(parent), m_server(new QLineEdit), m_connect(button(QStringLiteral("Connect"), "ConnectButton", connectTip)),
      m_refresh(button(QStringLiteral("Refresh"), "RefreshButton",
                       QStringLiteral("Download the list of registered agents to refresh the list below"))),
      m_export(button(QStringLiteral("Export Agents"), "ExportButton",
                      QStringLiteral("Export the list of agents below to the Agents & Devices page"))),
      m_model(new HotspotDeviceModel(this)), m_view(new HotspotDeviceView(m_model))
{
    m_server->setObjectName(QStringLiteral("ServerIpLineEdit"));
    m_server->setMaxLength(128);
    m_refresh->setEnabled(false);
    m_export->setEnabled(false);

    auto *grid = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("Reservation & Relay Server IP Address: "));
    // On a narrow window the label takes two lines, so that an address fits the field.
    label->setWordWrap(true);
    // The sample is the longest IPv4 address with a port, 21 characters, and the blank after it
    // leaves a small margin.
    m_server->setMinimumWidth(m_server->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255:65535 ")));
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_server, 0, 1);
    grid->addWidget(m_connect, 0, 2);
    grid->addWidget(m_refresh, 0, 3);
    grid->addWidget(m_export, 0, 4);
    // The table spans all five columns in row 2 and takes the spare height; the address field in
    // column 1 takes the spare width.
    grid->addWidget(m_view, 2, 0, 1, 5);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    // editingFinished comes on Return and on loss of focus, so an address is stored even if nobody
    // presses Connect.
    connect(m_server, &QLineEdit::editingFinished, this, &HotspotConfigWidget::onServerIpChanged);
    connect(m_connect, &QPushButton::released, this, &HotspotConfigWidget::onConnect);
    connect(m_refresh, &QPushButton::released, this, &HotspotConfigWidget::onRefresh);
    connect(m_export, &QPushButton::released, this, &HotspotConfigWidget::onExportDevices);

    SV_TRACE_DEBUG << "ARX!!!!Attaching to Repository.";
    // The bridge may be null; the page is then still built, only without these connections.
    if (RepoBridge *repo = PageModel::repoBridge()) {
        connect(this, &HotspotConfigWidget::attach, repo, &RepoBridge::attach);
        connect(this, &HotspotConfigWidget::detach, repo, &RepoBridge::detach);
        connect(this, &HotspotConfigWidget::createFixedDeviceFromEndpt, repo, &RepoBridge::onCreateFixedDeviceFromEndpt);
        connect(this, &HotspotConfigWidget::createMobileDeviceFromEndpt, repo,
                &RepoBridge::onCreateMobileDeviceFromEndpt);
        connect(this, &HotspotConfigWidget::createEcosystemDeviceFromEndpt, repo,
                &RepoBridge::onCreateEcosystemDeviceFromEndpt);
        connect(repo, &RepoBridge::updated, this, &HotspotConfigWidget::onRepositoryUpdated);
        connect(repo, &RepoBridge::detached, this, &HotspotConfigWidget::onDetached);
        connect(repo, &RepoBridge::error, this, &HotspotConfigWidget::onRepositoryError);
    }
    PageModel::connectProjectChanged(this, &HotspotConfigWidget::onProjectChanged);
    // Called once by hand so that the field shows the address of a project that is already open.
    onProjectChanged();
}

// Switches all four controls together. Callers then correct the exceptions: a connected page locks
// the address again, a disconnected one frees only the address and Connect.
void HotspotConfigWidget::setControlsEnabled(bool enabled)
{
    for (QWidget *widget : QList<QWidget *>{m_server, m_connect, m_refresh, m_export})
        widget->setEnabled(enabled);
}

// ---- the server's address

void HotspotConfigWidget::onProjectChanged()
{
    Config *config = PageModel::config();
    // setText() does not emit editingFinished, so loading the address does not run
    // onServerIpChanged(). Without a configuration the field is emptied.
    m_server->setText(config ? config->repositoryServerAddrPort() : QString());
    // Forgotten with the old project, so that the same bad text is reported again in the new one.
    m_refusedText.clear();
    if (config)
        handToLauncher(config->repositoryServerAddrPort());
}

// Stores the field's text once it parses. A refused text stays in the field for correction while
// the configuration keeps its previous address. Text equal to the stored one returns early, so
// just leaving the field writes nothing.
void HotspotConfigWidget::onServerIpChanged()
{
    Config *config = PageModel::config();
    const QString text = m_server->text();
    if (!config || text == config->repositoryServerAddrPort())
        return;
    // Empty text skips the parsing and is stored, which is how an address is removed from the
    // configuration.
    if (!text.isEmpty()) {
        const HostPort server = HostPort::parse(text);
        if (!server.ok) {
            // Once per text: the notice itself takes the focus and ends the editing again.
            if (text != m_refusedText)
                StrongError() << "Reservation & Relay Server: " << server.error;
            m_refusedText = text;
            return;
        }
    }
    m_refusedText.clear();
    config->setRepositoryServerAddrPort(text);
    handToLauncher(text);
}

void HotspotConfigWidget::handToLauncher(const QString &addrPort)
{
    const HostPort server = HostPort::parse(addrPort);
    Model *model = PageModel::root();
    if (addrPort.isEmpty() || !server.ok || !model)
        return;
    const QString host = server.host.isEmpty() ? defaultServerHost : server.host;
    const QString port = server.port.isEmpty() ? QStringLiteral("18100") : server.port;
    if (m_handedServer == host + QLatin1Char(':') + port)
        return;
    // Kept when the project changes, so opening another project with the same server does not
    // restart the agent.
    m_handedServer = host + QLatin1Char(':') + port;
    SV_TRACE_DEBUG << "the agent launcher registers at" << m_handedServer;
    model->restartAgent(host, port);
}

// ---- connecting

void HotspotConfigWidget::onConnect()
{
    // One button serves both directions, and m_connected decides which. The page stays connected
    // until the bridge answers with detached or error.
    if (m_connected) {
        setControlsEnabled(false);
        m_requesting = true;
        emit detach();
        return;
    }
    connectToServer();
}

// Shared by Connect and Refresh: a refresh is a second attach to the server in the field. It reads
// the field itself, not the stored address.
void HotspotConfigWidget::connectToServer()
{
    // An empty field is refused here; the default host below is only for a text that parses but
    // names no host.
    if (m_server->text().isEmpty()) {
        StrongWarning(QStringLiteral("HotspotConfig/ServerAddressWarning"))
            << "Please enter the Reservation & Relay Server IP address.";
        return;
    }
    const HostPort server = HostPort::parse(m_server->text());
    if (!server.ok) {
        StrongError() << "Reservation & Relay Server: " << server.error;
        return;
    }
    const QString host = server.host.isEmpty() ? defaultServerHost : server.host;
    const QString port = server.port.isEmpty() ? QStringLiteral("18100") : server.port;
    setControlsEnabled(false);
    // Set before the signal is emitted, because a directly connected receiver could answer before
    // emit returns.
    m_requesting = true;
    // The port comes before the host. Both are strings, so a swap would compile unnoticed.
    emit attach(port, host);
}

void HotspotConfigWidget::onRefresh()
{
    if (!m_connected) {
        StrongWarning(QStringLiteral("HotspotConfig/ConnectToServerWarning"))
            << "Please connect to the Reservation & Relay Server first.";
        return;
    }
    connectToServer();
}

// Takes the answer to a first attach and to a refresh, and also an unrequested update while
// connected.
void HotspotConfigWidget::onRepositoryUpdated(EndptArxEntryHash hash)
{
    // After a failure the client reports its emptied list; the page keeps the last one.
    if (!m_requesting && !m_connected)
        return;
    m_requesting = false;
    m_connected = true;
    m_model->setEntries(listable(hash));
    setControlsEnabled(true);
    // The address stays locked while connected, so that it goes on naming the server the list came
    // from, also for a refresh and for the warnings in listable().
    m_server->setEnabled(false);
    m_connect->setText(QStringLiteral("Disconnect"));
    m_connect->setToolTip(disconnectTip);
}

// The entries whose names the Agents & Devices page can hold: an agent's name becomes a
// device name when exported. Each one left out is named with its server.
EndptArxEntryHash HotspotConfigWidget::listable(const EndptArxEntryHash &hash) const
{
    EndptArxEntryHash kept;
    QStringList refusals;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        // An empty text means that the name fits within maxDeviceNameLength.
        const QString why = tooLongText(QStringLiteral("name"), it->bindingTag(), maxDeviceNameLength);
        if (why.isEmpty()) {
            kept.insert(it.key(), it.value());
            continue;
        }
        const EndptAddrPort pair = it->publicAddrPort();
        refusals << QStringLiteral("the agent at %1:%2 is not listed: its %3.")
                        .arg(pair.address().toString())
                        .arg(pair.port())
                        .arg(why);
    }
    // A hash has no fixed order; sorting makes the warnings come in the same order for the same
    // entries.
    refusals.sort();
    for (const QString &refusal : refusals)
        Warning() << "Reservation & Relay Server " << m_server->text() << ": " << refusal;
    return kept;
}

// Leaves the table alone, since its callers differ: onDetached() empties it first, while after an
// error the last list stays readable. Export is disabled in both cases.
void HotspotConfigWidget::showDisconnected()
{
    m_requesting = false;
    m_connected = false;
    setControlsEnabled(false);
    m_connect->setText(QStringLiteral("Connect"));
    m_connect->setToolTip(connectTip);
    m_connect->setEnabled(true);
    m_server->setEnabled(true);
}

void HotspotConfigWidget::onDetached()
{
    m_model->clear();
    showDisconnected();
}

// The rows are kept. With both flags cleared, an emptied list arriving afterwards is dropped at
// the top of onRepositoryUpdated().
void HotspotConfigWidget::onRepositoryError(QString errorStr)
{
    StrongError() << "Reservation & Relay Server: " << errorStr;
    showDisconnected();
}

// ---- exporting

void HotspotConfigWidget::onExportDevices()
{
    // Rows with the role "None" match none of the three lookups and so stay out of the export.
    const EndptArxEntryValues fixed = m_model->entriesWithRole(QStringLiteral("Fixed"));
    const EndptArxEntryValues mobile = m_model->entriesWithRole(QStringLiteral("Mobile"));
    const EndptArxEntryValues ecosystem = m_model->entriesWithRole(QStringLiteral("Ecosystem"));
    if (fixed.isEmpty() && mobile.isEmpty() && ecosystem.isEmpty()) {
        StrongWarning(QStringLiteral("HotspotConfig/SelectRoleWarning"))
            << "Please select a Role for the Agents to be exported.";
        return;
    }
    // All three signals are sent, even with an empty list; the check above only ensures that at
    // least one list has entries.
    emit createFixedDeviceFromEndpt(fixed);
    emit createMobileDeviceFromEndpt(mobile);
    emit createEcosystemDeviceFromEndpt(ecosystem);
    StrongWarning(QStringLiteral("HotspotConfig/ExportDevices")) << "Agents exported to Agents & Devices page.";
}

/*
 * Shows the runner's settings and state as a form and decides whether an ended agent is started
 * again. At each start startAgent() locks the fields, copies them into the runner and calls its
 * start(). The outcome comes back as runner signals to agentStarted(), agentStopped(),
 * agentError() and agentFinished(), which set the buttons, icon and text. m_restartCount ties
 * these together: agentStarted() raises it, agentFinished() compares it with the limit, and stop()
 * or reaching the limit sets it back to zero.
 */
#include "launcherwindow.h"

#include "agentrunner.h"
#include "launcheridentity.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

// The pictures live in this static library; naming them here links them in.
static void initLauncherResources()
{
    // This macro cannot be used inside a namespace, which is why the function stands outside
    // svagent.
    Q_INIT_RESOURCE(svagent);
}

namespace svagent {

// The first start counts too: after the tenth start the count is 10, and the next unexpected exit
// is no longer answered, so one first start is followed by at most nine restarts.
static const int maxStarts = 10;
static const char productSite[] = "https://www.norvane.com/sitrova";

static QLineEdit *lineEdit(const char *name)
{
    // Created without a parent; it gets one, and with it an owner, when buildConfiguration() adds
    // it to a group's form layout.
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    return edit;
}

MainWindow::MainWindow(Runner *runner, QWidget *parent, AdapterSource adapters)
    : QWidget(parent), m_runner(runner), m_adapters(std::move(adapters)), m_networkTimer(this)
{
    m_networkTimer.setObjectName(QStringLiteral("networkTimer"));
    initLauncherResources();
    setWindowTitle(QStringLiteral("Sitrova Daskel"));
    setWindowIcon(QIcon(QStringLiteral(":/norvane32.png")));

    auto *logo = new QLabel(QStringLiteral("<a href=\"%1\"><img src=\":/sitrova.png\"></a>").arg(productSite));
    logo->setObjectName(QStringLiteral("logo"));
    logo->setTextFormat(Qt::RichText);
    logo->setOpenExternalLinks(true);

    auto *about = new QPushButton(QStringLiteral("&About"));
    m_startButton = new QPushButton(QStringLiteral("&Start"));
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_stopButton = new QPushButton(QStringLiteral("&Stop"));
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    auto *exit = new QPushButton(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("exitButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(about);
    buttons->addStretch();
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_stopButton);
    buttons->addWidget(exit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(logo);
    // This call and the next create the widgets behind the member pointers, which are
    // uninitialised until then. Code that fills a field or sets the status has to come after both.
    layout->addWidget(buildConfiguration());
    layout->addWidget(buildStatus());
    layout->addLayout(buttons);

    m_serverAddress->setText(m_runner->repoServerAddr());
    m_serverPort->setText(m_runner->repoServerPort());
    // "-z" on the command line only fills the server fields: registering stays the
    // engineer's choice.
    m_serverGroup->hide();
    // The server group is to be visible just while this box is ticked. Both start off here, and
    // onHotSpotModeCheckBoxToggled() keeps them in step afterwards.
    m_hotSpotMode->setChecked(false);

    connect(about, &QPushButton::clicked, this, &MainWindow::about);
    connect(m_startButton, &QPushButton::clicked, this, &MainWindow::start);
    connect(m_stopButton, &QPushButton::clicked, this, &MainWindow::stop);
    connect(exit, &QPushButton::clicked, this, &MainWindow::exit);
    connect(m_startRepoServer, &QCheckBox::toggled, this, &MainWindow::onStartRepoServerCheckBoxToggled);
    connect(m_hotSpotMode, &QCheckBox::toggled, this, &MainWindow::onHotSpotModeCheckBoxToggled);
    // Runner and window live in the same thread, so these slots run directly, inside the runner
    // call that emits the signal and before that call returns.
    connect(m_runner, &Runner::started, this, &MainWindow::agentStarted);
    connect(m_runner, &Runner::stopped, this, &MainWindow::agentStopped);
    connect(m_runner, &Runner::error, this, &MainWindow::agentError);
    connect(m_runner, &Runner::finished, this, &MainWindow::agentFinished);
    connect(&m_networkTimer, &QTimer::timeout, this, &MainWindow::updateNetworkFields);

    updateNetworkFields();
    m_description->setText(m_runner->description());
    m_port->setText(m_runner->port());
    setStatus(QStringLiteral(":/gray_circle12.png"), QStringLiteral("Daskel is not running."));
    m_networkTimer.start(10000);
}

QWidget *MainWindow::buildConfiguration()
{
    m_hostName = new QLabel;
    m_hostName->setObjectName(QStringLiteral("hostNameLabel"));
    m_addresses = new QLabel;
    m_addresses->setObjectName(QStringLiteral("addressLabel"));
    m_addresses->setTextFormat(Qt::RichText);
    m_description = lineEdit("descriptionEdit");
    m_port = lineEdit("portEdit");
    m_serverAddress = lineEdit("serverAddressEdit");
    m_serverPort = lineEdit("serverPortEdit");
    m_hotSpotMode = new QCheckBox(QStringLiteral("Hot Spot Mode"));
    m_hotSpotMode->setObjectName(QStringLiteral("hotSpotModeCheckBox"));
    m_startRepoServer = new QCheckBox(QStringLiteral("Start Daskel as Reservation and Relay Server"));
    m_startRepoServer->setObjectName(QStringLiteral("startRepoServerCheckBox"));

    m_serverGroup = new QGroupBox(QStringLiteral("Reservation and Relay Server Information"));
    m_serverGroup->setObjectName(QStringLiteral("serverGroup"));
    auto *server = new QFormLayout(m_serverGroup);
    server->addRow(QStringLiteral("Server Address:"), m_serverAddress);
    server->addRow(QStringLiteral("Server Port:"), m_serverPort);
    server->addRow(m_startRepoServer);

    auto *group = new QGroupBox(QStringLiteral("Configuration"));
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("Hostname:"), m_hostName);
    form->addRow(QStringLiteral("Address:"), m_addresses);
    form->addRow(QStringLiteral("Description:"), m_description);
    form->addRow(QStringLiteral("Port:"), m_port);
    form->addRow(m_hotSpotMode);
    form->addRow(m_serverGroup);
    return group;
}

QWidget *MainWindow::buildStatus()
{
    m_statusIcon = new QLabel;
    m_statusIcon->setObjectName(QStringLiteral("statusIcon"));
    m_statusText = new QLabel;
    m_statusText->setObjectName(QStringLiteral("statusText"));
    auto *group = new QGroupBox(QStringLiteral("Status"));
    auto *row = new QHBoxLayout(group);
    row->addWidget(m_statusIcon);
    row->addWidget(m_statusText, 1);
    return group;
}

void MainWindow::setInputsEnabled(bool enabled)
{
    m_description->setEnabled(enabled);
    m_port->setEnabled(enabled);
    m_startRepoServer->setEnabled(enabled);
    // Enabling the inputs again must not open the server fields while the repo server box is
    // ticked, since ticking it cleared and locked them.
    const bool serverEditable = enabled && !m_startRepoServer->isChecked();
    m_serverAddress->setEnabled(serverEditable);
    m_serverPort->setEnabled(serverEditable);
}

void MainWindow::setStatusText(const QString &text)
{
    m_statusText->setText(text);
    qDebug().noquote() << "status:" << text;
}

void MainWindow::setStatus(const QString &icon, const QString &text)
{
    m_statusIcon->setPixmap(QPixmap(icon));
    setStatusText(text);
}

void MainWindow::about()
{
    QMessageBox::about(this, QStringLiteral("About Sitrova Daskel"),
                       QStringLiteral("<h3>About Sitrova Daskel</h3><h4>Version %1</h4>").arg(applicationVersion));
}

void MainWindow::startAgent(const QString &statusText)
{
    // Both buttons stay off until the runner reports back, so no second start or stop can be
    // clicked while this one is pending.
    m_startButton->setEnabled(false);
    m_stopButton->setEnabled(false);
    setInputsEnabled(false);
    setStatusText(statusText);
    // The fields reach the runner only here. Text edited after the last start is therefore not
    // part of the settings that the runner saves at exit.
    m_runner->setDescription(m_description->text());
    // An empty field leaves the runner's previous port in use, though the field itself stays
    // empty.
    m_runner->setPort(m_port->text());
    m_runner->setRepoServerAddr(m_serverAddress->text());
    m_runner->setRepoServerPort(m_serverPort->text());
    m_runner->setStartAsRepoServer(m_startRepoServer->isChecked());
    m_runner->setHotSpotMode(m_hotSpotMode->isChecked());
    // Has to come last: a missing agent or a held port emits error() within this call, and
    // agentError() then unlocks the window. Locking it afterwards would leave it stuck.
    m_runner->start();
}

void MainWindow::start()
{
    startAgent(QStringLiteral("Daskel is starting ..."));
}

void MainWindow::stop()
{
    // A stop on request ends the series, so the next start counts as the first again and shows the
    // plain "Daskel is running." text.
    m_restartCount = 0;
    m_startButton->setEnabled(false);
    m_stopButton->setEnabled(false);
    setInputsEnabled(false);
    setStatusText(QStringLiteral("Daskel is stopping ..."));
    // With an agent running, this returns only after the kill and the sign-off run, both waited
    // for in this thread; stopped() arrives between the two.
    m_runner->stop();
}

void MainWindow::exit()
{
    // Merely ends the event loop. Killing the agent, signing it off and saving the settings follow
    // when the launcher object is destroyed after exec() returns.
    QCoreApplication::exit(0);
}

void MainWindow::updateNetworkFields()
{
    m_hostName->setText(QHostInfo::localHostName());
    // The adapter source is called afresh on each tick, so a cable plugged in or pulled out shows
    // up without a restart of the launcher.
    m_addresses->setText(addressListText(m_adapters()));
}

void MainWindow::onStartRepoServerCheckBoxToggled(bool checked)
{
    if (checked) {
        // With an empty address the runner passes no "-z" and skips the sign-off run. Unticking
        // the box opens the fields again but does not bring the old text back.
        m_serverAddress->clear();
        m_serverPort->clear();
    }
    m_serverAddress->setEnabled(!checked);
    m_serverPort->setEnabled(!checked);
}

void MainWindow::onHotSpotModeCheckBoxToggled(bool checked)
{
    m_serverGroup->setVisible(checked);
}

void MainWindow::agentStarted()
{
    // Counts starts that succeeded. The first gives 1 and the plain text; after one unexpected
    // exit it is 2 and the text reads "2 of 10 restarts".
    ++m_restartCount;
    m_startButton->setEnabled(false);
    m_stopButton->setEnabled(true);
    setStatus(QStringLiteral(":/green_circle12.png"),
              m_restartCount < 2 ? QStringLiteral("Daskel is running.")
                                 : QStringLiteral("Daskel is running (%1 of %2 restarts).")
                                       .arg(m_restartCount)
                                       .arg(maxStarts));
}

void MainWindow::agentStopped()
{
    setInputsEnabled(true);
    m_startButton->setEnabled(true);
    m_stopButton->setEnabled(false);
    setStatus(QStringLiteral(":/gray_circle12.png"), QStringLiteral("Daskel is not running."));
}

void MainWindow::agentError(QString text)
{
    setInputsEnabled(true);
    setStatus(QStringLiteral(":/red_circle12.png"), text);
    m_startButton->setEnabled(true);
    // Stop stays available because an error need not mean that the process has ended. If nothing
    // is running, the runner simply answers with stopped().
    m_stopButton->setEnabled(true);
}

void MainWindow::agentFinished()
{
    // After a crash agentError() has run just before this slot and unlocked the inputs;
    // startAgent() locks them again. An agent that failed to start sends no finished(), so it is
    // not retried.
    m_statusIcon->setPixmap(QPixmap(QStringLiteral(":/gray_circle12.png")));
    if (m_restartCount < maxStarts) {
        // The restart keeps its own text until the agent is running again.
        startAgent(QStringLiteral("Daskel is restarting ..."));
        return;
    }
    // Gives the next start by hand the full allowance again.
    m_restartCount = 0;
    // Replaces the gray icon set above with the red one and unlocks the inputs.
    agentError(QStringLiteral("Failed to start Daskel, too many restarts."));
}

} // namespace svagent

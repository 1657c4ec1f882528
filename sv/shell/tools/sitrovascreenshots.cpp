// Runs sitrova, shows each mode page in turn and saves the main window as
// "sitrova-<page>.png" into the folder named by SV_SCREENSHOT_DIR (default: the
// current folder), then quits. Made for scripts/screenshots.sh under Xvfb.
// For the Agents & Devices page and the relay server page it runs real agents on
// loopback: a reservation & relay server, a server agent and a survey agent that
// registers at the relay server.
#include "app/devicebridge.h"
#include "app/model.h"
#include "app/runner.h"
#include "app/survey.h"
#include "document/config.h"
#include "document/feedback.h"
#include "document/network.h"
#include "document/project.h"
#include "document/result.h"
#include "pagekit/mode.h"
#include "pages/advanced/advancedwindow.h"
#include "pages/analysis/analysiswindow.h"
#include "pages/networks/editnetworkdialog.h"
#include "pages/results/resultsview.h"
#include "shell/mainwindow.h"
#include "shell/modeselector.h"
#include "shell/sitrovamain.h"
#include "shell/userinterface.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>
#include <cstdio>

namespace {

// Renders the widget into a pixmap with grab(), so it needs no screen capture of the display. A
// failed write is only reported on stderr and the run goes on with the next picture; the exit code
// does not show it.
void save(QWidget *widget, const QDir &out, const QString &name)
{
    const QString file = out.filePath(QStringLiteral("sitrova-%1.png").arg(name));
    if (!widget->grab().save(file))
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// The Survey page as it looks while the project's last assessment runs: its cycles'
// circles, feedback dots on the mobile agent's network, and the networks it heard.
void replayLastAssessment(Survey *survey)
{
    // Without an active area or any result the Survey page is left as it is, and the picture taken
    // afterwards shows it without feedback.
    Area *area = survey->activeArea();
    if (!area || area->results().isEmpty())
        return;
    Result *result = area->results().last();
    Feedback *feedback = survey->feedback();
    feedback->setResult(result);
    const QStringList clients = result->clients();
    // The feedback is narrowed to the service set of the first client only; further clients of the
    // same result do not change the selection.
    if (!clients.isEmpty())
        feedback->selectServiceSet(result->serviceSet(clients.first()));
    feedback->regenerate();
    emit feedback->locationsUpdated();
    emit feedback->accessPointsUpdated();
}

// Lets pending layout, paint and queued events run before a picture is taken. Each round ends
// early once no event is waiting, so 20 rounds of 50 ms are an upper bound of about one second,
// not a fixed delay.
void settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Waits without blocking the event loop, since the conditions passed in depend on sockets, timers
// and queued signals that progress only while events are processed. The final call of done() lets
// a condition met in the last round still count. The callers here ignore the result, so after a
// timeout the picture shows whatever state was reached.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// Binding to port 0 makes the system choose a free port. The socket closes on return, which
// releases the port for the agent that is then told to use it.
quint16 unusedPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return socket.localPort();
}

// The agents of the pictures, stopped when the program ends.
struct LabAgents
{
    // Holds the agents' logs, their working directory and the project copy, and is deleted with
    // this object. The destructor's body runs before members are destroyed, so the agents are
    // stopped before their folder goes.
    QTemporaryDir folder;
    QProcess relay, server, survey;
    // Chosen at construction, before an agent runs, because the same numbers go to the agents'
    // command lines, into the project's devices and into the relay server field.
    quint16 relayPort = unusedPort(), serverPort = unusedPort(), surveyPort = unusedPort();

    // Gives each process a DASKEL_REPOS_PORT of its own, so that agents running side by side on
    // one machine do not share that setting. Console output is discarded; what an agent reports
    // goes to "<name>.log" in the folder through -L.
    void start(QProcess &process, const QStringList &arguments, const QString &name)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DASKEL_REPOS_PORT"), QString::number(unusedPort()));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder.path());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // The agent program is looked up beside this program's own executable.
        // applicationDirPath() needs the application object, so start() must not be called before
        // that exists.
        process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("daskel")),
                      arguments + QStringList{QStringLiteral("-L"), folder.filePath(name + QStringLiteral(".log"))});
        process.waitForStarted();
    }

    // The relay is started before the survey agent, whose -z argument names the relay's address
    // and port.
    void startAll()
    {
        start(relay, {QStringLiteral("-y"), QStringLiteral("-a"), QString::number(relayPort)}, QStringLiteral("relay"));
        start(server,
              {QStringLiteral("-a"), QString::number(serverPort), QStringLiteral("-n"), QStringLiteral("Ward server")},
              QStringLiteral("server"));
        start(survey,
              {QStringLiteral("-a"), QString::number(surveyPort), QStringLiteral("-n"), QStringLiteral("Survey laptop"),
               QStringLiteral("-z"), QStringLiteral("127.0.0.1:%1").arg(relayPort)},
              QStringLiteral("survey"));
    }

    ~LabAgents()
    {
        // Stops the agents in the reverse order of their start. Each gets 3000 ms to end by itself
        // before it is killed, so the loop may take about 9 seconds at worst.
        for (QProcess *process : {&survey, &server, &relay}) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
        }
    }
};

// The project's server and survey agent reach the lab agents, paired; opened anew
// so that the pages show them.
void pointDevicesAt(Model *model, LabAgents &agents)
{
    Project *project = model->project();
    DeviceRecord *server = nullptr;
    // Only the first stationary device is pointed at the lab server; others keep their address.
    // This is a loop of its own because the server must be known before survey devices are paired
    // with it, whatever order the project lists them in.
    for (DeviceRecord *device : project->devices()) {
        if (device->role() == DeviceRecord::Stationary && !server) {
            server = device;
            device->setAddress(QStringLiteral("127.0.0.1"));
            device->setService(QString::number(agents.serverPort));
        }
    }
    for (DeviceRecord *device : project->devices()) {
        if (device->role() == DeviceRecord::Survey) {
            device->setAddress(QStringLiteral("127.0.0.1"));
            device->setService(QString::number(agents.surveyPort));
            device->setAssociatedDevice(server);
        }
    }
    // Under the same name, so that the window's title stays.
    const QString copy = agents.folder.filePath(QFileInfo(project->fileName()).fileName());
    // The changed devices are written to the temporary folder and read back from there. Code that
    // runs after this should ask the model for its project again, as connectAll does, and not keep
    // the project or device pointers used above.
    model->autosave(copy);
    model->openProject(copy);
}

void connectAll(MainWindow *window, Model *model)
{
    if (auto *all = window->findChild<QCheckBox *>(QStringLiteral("CheckAllBox")))
        all->click();
    // Done when every device is a DeviceBridge that is reserved and has nothing pending. A single
    // device that fails this keeps the wait going for the full 15 seconds; a project without
    // devices passes at once.
    waitFor(
        [model] {
            for (DeviceRecord *device : model->project()->devices()) {
                auto *bridge = qobject_cast<DeviceBridge *>(device);
                if (!bridge || !bridge->isReserved() || bridge->isPending())
                    return false;
            }
            return true;
        },
        15000);
}

void connectRelayServer(AdvancedWindow *advanced, LabAgents &agents)
{
    // The action is triggered before the field and button are looked up, so that whatever it opens
    // is there to be found.
    if (QAction *show = advanced->findChild<QAction *>(QStringLiteral("svHotspotConfAction")))
        show->trigger();
    auto *field = advanced->findChild<QLineEdit *>(QStringLiteral("ServerIpLineEdit"));
    auto *connectButton = advanced->findChild<QPushButton *>(QStringLiteral("ConnectButton"));
    if (!field || !connectButton)
        return;
    field->setText(QStringLiteral("127.0.0.1:%1").arg(agents.relayPort));
    // Invoking the signal by name emits it without a mouse press, so just the slots connected to
    // released run. The button's text turning to "Disconnect" is then taken as the sign that the
    // connection stands.
    QMetaObject::invokeMethod(connectButton, "released");
    waitFor([connectButton] { return connectButton->text() == QLatin1String("Disconnect"); }, 15000);
}

// Clicks the Advanced page's tab button of that text.
void showAdvancedPage(MainWindow *window, const QString &text)
{
    auto *advanced = window->findChild<AdvancedWindow *>();
    // Without an Advanced window the list is empty and nothing is clicked.
    for (QToolButton *button : advanced ? advanced->findChildren<QToolButton *>() : QList<QToolButton *>()) {
        if (button->text() == text)
            button->click();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Created in the started hook, when the application exists, and deleted after sitrovaMain
    // returns, so the agents outlast the user interface that talks to them. It stays null if the
    // hook never runs, which delete accepts.
    LabAgents *agents = nullptr;
    SitrovaHooks hooks;
    // The launcher's agent is not needed; the lab agents stand in.
    hooks.modelReady = [](Model *model) { model->runner()->setLauncherPath(QStringLiteral("/bin/true")); };
    hooks.started = [&agents](UserInterface *ui) {
        agents = new LabAgents;
        agents->startAll();
        // Gives the agents half a second to come up while the hook returns and the event loop
        // runs. With ui as context the call is dropped if ui is destroyed first. The agents
        // pointer is captured by value because this lambda runs after the hook has ended.
        QTimer::singleShot(500, ui, [ui, agents] {
            const QDir out(qEnvironmentVariableIsSet("SV_SCREENSHOT_DIR") ? qEnvironmentVariable("SV_SCREENSHOT_DIR")
                                                                          : QDir::currentPath());
            auto *window = static_cast<MainWindow *>(ui->mainWindow());
            Model *model = Model::instance();
            pointDevicesAt(model, *agents);
            auto shot = [window, &out](const QString &name) {
                settle();
                save(window, out, name);
            };
            // Names are matched to modes by position: index 2 is the Survey page and 3 the
            // Analysis page, and the code below relies on these numbers. A change in the order of
            // the modes must be repeated here; the loop stops at the shorter list.
            const QStringList names{"site", "agents", "survey", "analysis", "report", "advanced"};
            const QList<Mode *> modes = window->modeSelector()->modes();
            for (int i = 0; i < modes.size() && i < names.size(); ++i) {
                // The Survey button also starts an assessment; its page is shown directly.
                if (i == 2)
                    window->stack()->setCurrentIndex(i);
                else
                    modes.at(i)->action->trigger();
                // The Analysis and Report pages show the first assessment, its map
                // painted on a thread of its own.
                if (i == 3) {
                    if (auto *results = modes.at(i)->window->findChild<ResultsView *>())
                        results->defaultSelection();
                    // The scene stays null until the map is painted, so a picture taken without
                    // this wait could miss it.
                    if (auto *analysis = qobject_cast<AnalysisWindow *>(modes.at(i)->window))
                        waitFor([analysis] { return analysis->shownScene() != nullptr; }, 15000);
                }
                if (names.at(i) == QLatin1String("agents"))
                    connectAll(window, model);
                shot(names.at(i));
                // The Advanced page is taken twice: first as it opens, then with the relay server
                // connected.
                if (auto *advanced = qobject_cast<AdvancedWindow *>(modes.at(i)->window)) {
                    connectRelayServer(advanced, *agents);
                    shot(QStringLiteral("relayserver"));
                }
            }
            // Only switches tabs inside the Advanced page, so it counts on that page, last in the
            // names, still being the one shown.
            showAdvancedPage(window, QStringLiteral("Application SLAs"));
            shot(QStringLiteral("application-slas"));
            showAdvancedPage(window, QStringLiteral("RF Signal SLAs"));
            shot(QStringLiteral("signal-slas"));
            showAdvancedPage(window, QStringLiteral("Ecosystem Types"));
            shot(QStringLiteral("ecosystem-types"));
            // The profile dialog on the first profile, showing a WPA2 credential page;
            // closed without a change.
            Config *config = Model::instance()->project()->firstConfig();
            if (Network *network = config ? config->network(config->networkNames().value(0)) : nullptr) {
                EditNetworkDialog dialog(network);
                // Queued before run(), which blocks in the dialog's own event loop. The timer
                // fires inside that loop, takes the picture and rejects the dialog; without
                // reject() run() would wait for a user.
                QTimer::singleShot(300, &dialog, [&dialog, &out] {
                    auto *method = dialog.findChild<QComboBox *>(QStringLiteral("authenticationMethodComboBox"));
                    method->setCurrentText(QStringLiteral("WPA2"));
                    dialog.findChild<QComboBox *>(QStringLiteral("typeComboBox"))
                        ->setCurrentText(QStringLiteral("PEAP-MSCHAPv2"));
                    settle();
                    save(&dialog, out, QStringLiteral("network-profile"));
                    dialog.reject();
                });
                dialog.run();
            }
            // Shown by index as in the loop, so that no new assessment starts, and replayed last
            // so that the earlier pictures do not contain its feedback.
            window->stack()->setCurrentIndex(2);
            replayLastAssessment(model->survey());
            settle();
            save(window, out, QStringLiteral("survey-assessment"));
            QApplication::quit();
        });
    };
    const int result = sitrovaMain(argc, argv, hooks);
    delete agents;
    return result;
}

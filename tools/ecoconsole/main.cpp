// ecoconsole: plays the consoles of an ecosystem device pair, the QT4807 WiFi box
// and the QN4807 Ethernet box, on TCP. Each box listens on its own port; the
// program prints "<box> <address>:<port>" for each once it listens.

#include "consoleserver.h"
#include "devicemodel.h"
#include "fault.h"
#include "requestlog.h"
#include "statefile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

// The notifier watches [0]; the signal handler writes to [1].
static int signalPipe[2];

// A signal handler may call only async-signal-safe functions. write is one and
// QCoreApplication::quit is not, so a byte on the socket carries the request over to the event
// loop.
static void onSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
}

// SIGTERM and SIGINT end the event loop, so the program stops cleanly.
static void quitOnSignals(QCoreApplication *app)
{
    // Without the pair no handler is installed, and both signals keep the action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, &QCoreApplication::quit);
    // Installed last, because onSignal can run as soon as sigaction has returned and needs
    // signalPipe[1] open by then.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// An option that is not given counts as valid and leaves -1, which makes main leave that box out.
// 0 is a real value and lets the system choose a port. False means the text is no number or lies
// outside the range, such as "70000".
static bool portOption(const QCommandLineParser &parser, const QString &name, int *port)
{
    *port = -1;
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    *port = parser.value(name).toInt(&ok);
    return ok && *port >= 0 && *port <= 65535;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ecoconsole"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Emulates the consoles of an ecosystem traffic device pair."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("wifi-port"), QStringLiteral("Port of the WiFi box's console (0: any free one)."),
         QStringLiteral("port")},
        {QStringLiteral("ethernet-port"), QStringLiteral("Port of the Ethernet box's console (0: any free one)."),
         QStringLiteral("port")},
        {QStringLiteral("address"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
         QStringLiteral("address"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("log"), QStringLiteral("Write every request line to this file."), QStringLiteral("file")},
        {QStringLiteral("state"), QStringLiteral("Rewrite the boxes' object counts to this file."),
         QStringLiteral("file")},
        {QStringLiteral("fault"),
         QStringLiteral("A fault switch box:kind:command[@n][:ms]; kinds refuse, drop, slow, wrongtag, keepopen."),
         QStringLiteral("fault")},
        {QStringLiteral("security"), QStringLiteral("The system client's security: off, psk or peap."),
         QStringLiteral("kind"), QStringLiteral("psk")},
        {QStringLiteral("polls-to-connect"), QStringLiteral("Client-state polls before a client connects."),
         QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("unconnectable"), QStringLiteral("A client that never connects (repeatable)."),
         QStringLiteral("client")},
    });
    // Ends the program itself on --help or an unknown option.
    parser.process(app);

    int wifiPort = -1;
    int ethernetPort = -1;
    if (!portOption(parser, QStringLiteral("wifi-port"), &wifiPort) ||
        !portOption(parser, QStringLiteral("ethernet-port"), &ethernetPort)) {
        // Exit code 2 stands for a wrong command line; 1, further down, for a log, a state file or
        // a port that could not be opened.
        err << "ecoconsole: a port is a number from 0 to 65535\n";
        return 2;
    }
    if (wifiPort < 0 && ethernetPort < 0) {
        err << "ecoconsole: give --wifi-port, --ethernet-port or both\n";
        return 2;
    }
    // Takes numeric addresses; a host name is not looked up and gives a null address.
    const QHostAddress address(parser.value(QStringLiteral("address")));
    if (address.isNull()) {
        err << "ecoconsole: not an address: " << parser.value(QStringLiteral("address")) << '\n';
        return 2;
    }
    FaultList faults;
    for (const QString &text : parser.values(QStringLiteral("fault"))) {
        Fault fault;
        QString error;
        if (!Fault::parse(text, &fault, &error)) {
            err << "ecoconsole: " << error << '\n';
            return 2;
        }
        faults << fault;
    }
    DeviceModel::SystemClient systemClient;
    systemClient.security = parser.value(QStringLiteral("security"));
    // Checked here because systemClientInfo would report any other text as psk.
    if (!QStringList{QStringLiteral("off"), QStringLiteral("psk"), QStringLiteral("peap")}.contains(
            systemClient.security)) {
        err << "ecoconsole: the security is off, psk or peap\n";
        return 2;
    }
    bool pollsOk = false;
    const int pollsToConnect = parser.value(QStringLiteral("polls-to-connect")).toInt(&pollsOk);
    if (!pollsOk || pollsToConnect < 1) {
        err << "ecoconsole: --polls-to-connect is a number above 0\n";
        return 2;
    }

    RequestLog log;
    if (!log.open(parser.value(QStringLiteral("log")))) {
        err << "ecoconsole: cannot write the log " << parser.value(QStringLiteral("log")) << '\n';
        return 1;
    }
    const QString stateFile = parser.value(QStringLiteral("state"));

    DeviceModel wifi(DeviceModel::WiFi);
    wifi.setSystemClient(systemClient);
    wifi.setPollsToConnect(pollsToConnect);
    wifi.setUnconnectable(parser.values(QStringLiteral("unconnectable")));
    DeviceModel ethernet(DeviceModel::Ethernet);
    // Both models are listed even when only one box gets a port, so the state covers the pair.
    const QList<const DeviceModel *> models{&wifi, &ethernet};
    // Written once before a port is announced, so that an unwritable path stops the program before
    // a client can connect.
    if (!writeStateFile(stateFile, models)) {
        err << "ecoconsole: cannot write the state file " << stateFile << '\n';
        return 1;
    }

    QList<ConsoleServer *> servers;
    const QList<QPair<DeviceModel *, int>> boxes{{&wifi, wifiPort}, {&ethernet, ethernetPort}};
    for (const auto &box : boxes) {
        if (box.second < 0)
            continue;
        // The servers are children of app, which is declared first and so destroyed after the
        // models and the log. ~ConsoleServer runs when those are gone and must not use m_model or
        // m_log.
        auto *server = new ConsoleServer(box.first, &log, &app);
        // Each server gets the full list and keeps its own copies of the faults for its box, so
        // the two boxes count separately.
        server->setFaults(faults);
        // The path and the list are copied into the lambda, but the pointers in the list lead to
        // locals of main, which live until exec has returned.
        QObject::connect(server, &ConsoleServer::commandHandled, &app,
                         [stateFile, models] { writeStateFile(stateFile, models); });
        if (!server->listen(address, quint16(box.second))) {
            err << "ecoconsole: cannot listen for the " << box.first->name() << " box on " << address.toString() << ':'
                << box.second << '\n';
            return 1;
        }
        // port() tells the port actually bound, which box.second does not when it is 0.
        out << box.first->name() << ' ' << address.toString() << ':' << server->port() << '\n';
        servers << server;
    }
    // QTextStream buffers its output and exec blocks until the program ends, so a process waiting
    // for these lines would not see them without the flush.
    out.flush();
    quitOnSignals(&app);
    return app.exec();
}

/*
 * Lets end-to-end tests question and count real agents on loopback. statusName() polls with a
 * fresh protocol and request each round. The process functions read the Linux /proc tree:
 * daskelProcesses() picks the numeric entries, takes their words from arguments() and drops those
 * isZombie() reports. A process may vanish between these steps, so an unreadable entry counts as
 * absent.
 */
#include "liveagents.h"

#include "agentproto/ambprotocol.h"
#include "agentproto/ambstatusrequest.h"
#include "testsupport/daskelprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

namespace LiveAgents {

QString statusName(quint16 port, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        AmbProtocol protocol;
        protocol.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        AmbStatusRequest request;
        QString name;
        bool answered = false;
        QObject::connect(request.concreteFuture(), &AmbStatusFuture::decoded, [&](const AmbStatus &status) {
            name = status.name();
            answered = true;
        });
        protocol.sendRequest(&request);
        const bool ended = QTest::qWaitFor([&] { return request.future()->state() != AmbFuture::Active; }, ms);
        // A request that failed also leaves Active; only a decoded status sets answered, so other
        // endings lead to another round.
        if (ended && answered)
            return name;
        QTest::qWait(100);
    }
    return QString();
}

QStringList arguments(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Each argument ends with a NUL, so "daskel", "-a" splits into three pieces, the last one
    // empty. An empty file ends up as an empty list.
    QList<QByteArray> fields = file.readAll().split('\0');
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    QStringList words;
    for (const QByteArray &field : fields)
        words << QString::fromLocal8Bit(field);
    return words;
}

static bool isZombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself hold a ')', so the last one counts.
    // The state letter follows one space later, as in "42 (daskel) Z".
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

QList<qint64> daskelProcesses(quint16 port)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QStringList words = arguments(pid);
        if (words.isEmpty() || QFileInfo(words.first()).fileName() != QLatin1String("daskel"))
            continue;
        const int option = words.indexOf(QStringLiteral("-a"));
        // value() yields an empty string when "-a" is the last word, so that case cannot match a
        // port.
        if (option >= 0 && words.value(option + 1) == QString::number(port) && !isZombie(pid))
            found << pid;
    }
    return found;
}

bool startServer(QProcess &server, quint16 port, quint16 reposPort, const QString &log)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DASKEL_REPOS_PORT"), QString::number(reposPort));
    server.setProcessEnvironment(environment);
    // The server runs in the log's folder, and its standard error goes beside the log: run.log
    // gives run.log.err.
    return DaskelProcess::start(server, QFileInfo(log).path(), {"-y", "-a", QString::number(port), "-L", log},
                                log + ".err");
}

} // namespace LiveAgents

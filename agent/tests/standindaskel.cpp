/*
 * Puts a shell script in the agent's place and reads back what its runs left behind. Test and
 * script share only files in one folder: the script writes one record per run into "runs", and the
 * test steers it through "plan" and "signoff-hangs". The script looks at these files on each run,
 * so a change counts for the runs that come later.
 */
#include "standindaskel.h"

#include <QDir>
#include <QFile>
#include <QtTest>

static void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

StandInDaskel::StandInDaskel(const QString &folder) : m_folder(folder)
{
    QDir(folder).mkpath(QStringLiteral("runs"));
    const QByteArray dir = QDir(folder).absolutePath().toUtf8();
    const QByteArray script = "#!/bin/sh\n"
                              "dir='" + dir + "'\n"
                              "n=$(ls \"$dir/runs\" | wc -l); n=$((n + 1))\n"
                              "out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
                              "{ echo $$; echo \"$out\"; echo \"$err\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; }"
                              " > \"$dir/runs/.run$$\"\n"
                              "mv \"$dir/runs/.run$$\" \"$dir/runs/$(printf %04d $n)\"\n"
                              "for a in \"$@\"; do\n"
                              "  if [ \"$a\" = -u ]; then\n"
                              "    if [ -e \"$dir/signoff-hangs\" ]; then exec sleep 600; fi\n"
                              "    exit 0\n"
                              "  fi\n"
                              "done\n"
                              "m=$(grep -L -x -e -u \"$dir\"/runs/0* | wc -l)\n"
                              "what=$(sed -n \"${m}p\" \"$dir/plan\")\n"
                              "[ -n \"$what\" ] || what=$(tail -n 1 \"$dir/plan\")\n"
                              "case \"$what\" in\n"
                              "  exit) exit 3 ;;\n"
                              "  crash) kill -SEGV $$ ;;\n"
                              "esac\n"
                              "exec sleep 600\n";
    const QString path = QDir(folder).filePath(QStringLiteral("daskel"));
    writeFile(path, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setPlan({Stay});
}

void StandInDaskel::setPlan(const QList<Behaviour> &plan)
{
    QByteArray text;
    for (Behaviour behaviour : plan)
        text += behaviour == Exit ? "exit\n" : behaviour == Crash ? "crash\n" : "stay\n";
    writeFile(QDir(m_folder).filePath(QStringLiteral("plan")), text);
}

void StandInDaskel::setSignOffHangs(bool hangs)
{
    const QString marker = QDir(m_folder).filePath(QStringLiteral("signoff-hangs"));
    if (hangs)
        writeFile(marker, QByteArray());
    else
        QFile::remove(marker);
}

QList<StandInDaskel::Run> StandInDaskel::runs() const
{
    QList<Run> result;
    const QDir dir(QDir(m_folder).filePath(QStringLiteral("runs")));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // A run without arguments gives three lines and the empty piece after the last line feed,
        // so a full record has at least four pieces.
        if (lines.size() < 4)
            continue;
        lines.removeLast(); // after the last line feed
        Run run;
        run.pid = lines.takeFirst().toLongLong();
        run.standardOutput = lines.takeFirst();
        run.standardError = lines.takeFirst();
        run.arguments = lines;
        result << run;
    }
    return result;
}

QList<StandInDaskel::Run> StandInDaskel::starts() const
{
    QList<Run> result;
    for (const Run &run : runs())
        if (!run.isSignOff())
            result << run;
    return result;
}

QList<StandInDaskel::Run> StandInDaskel::signOffs() const
{
    QList<Run> result;
    for (const Run &run : runs())
        if (run.isSignOff())
            result << run;
    return result;
}

bool StandInDaskel::waitForRuns(int count) const
{
    // The event loop keeps going during the wait, so a runner's signals still arrive; the result
    // is false after 10 seconds.
    return QTest::qWaitFor([&] { return runs().size() >= count; }, 10000);
}

bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The state letter follows the program name in brackets, and the name may itself contain a
    // bracket, so the last one counts: "42 (sh) Z" gives Z.
    const int close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

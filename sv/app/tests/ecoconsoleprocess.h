/*
 * Wraps a console emulator process for tests. start() launches it and learns from its standard
 * output which ports it took; the tests then connect to those ports and read back what the
 * emulator wrote to its log and state files. The files are opened anew at each query, so the
 * answers reflect what has been written so far. The destructor stops the process before the
 * temporary folder is removed.
 */
#pragma once

// Starts the ecosystem console emulator (build/bin/ecoconsole) as a real process
// on free loopback ports, with its request log and state file in a folder of its
// own, and stops it with SIGTERM.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

class EcoConsoleProcess
{
public:
    ~EcoConsoleProcess() { stop(); }

    bool start(const QStringList &extraArguments = QStringList())
    {
        m_process.setProgram(QStringLiteral(SV_BIN_DIR "/ecoconsole"));
        // Port 0 leaves the choice to the system, so several test runs can go on side by side; the
        // actual numbers come back on standard output.
        m_process.setArguments(QStringList{QStringLiteral("--wifi-port"), QStringLiteral("0"),
                                           QStringLiteral("--ethernet-port"), QStringLiteral("0"),
                                           QStringLiteral("--log"), logFile(), QStringLiteral("--state"), stateFile()} +
                               extraArguments);
        // Keeps error output apart, so that it cannot count towards the two lines awaited below.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // Output can arrive in pieces, so it is collected until two line ends are in or 10 s have
        // passed. The short 200 ms waits let the clock be looked at in between.
        while (out.count('\n') < 2 && clock.elapsed() < 10000) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
        }
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() != 2)
                continue;
            // The number follows the last colon: "wifi host:41234" gives 41234. Text that is no
            // valid port gives 0, which the return value reports as a failure.
            const quint16 port = words[1].mid(words[1].lastIndexOf(':') + 1).toUShort();
            if (words[0] == "wifi")
                m_wifiPort = port;
            else if (words[0] == "ethernet")
                m_ethernetPort = port;
        }
        return m_wifiPort && m_ethernetPort;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        // After 5 s the process is killed; the wait that follows collects it, and returns at once
        // if it had already ended.
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    quint16 wifiPort() const { return m_wifiPort; }
    quint16 ethernetPort() const { return m_ethernetPort; }
    QString logFile() const { return m_dir.filePath(QStringLiteral("requests.log")); }
    QString stateFile() const { return m_dir.filePath(QStringLiteral("state.txt")); }

    // The request lines one box received, in order, without the box's name.
    QStringList requestLines(const QString &box) const
    {
        QFile file(logFile());
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        // The space keeps a box whose name merely begins alike from matching.
        const QString prefix = box + QLatin1Char(' ');
        for (QByteArray line : file.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (text.startsWith(prefix))
                lines << text.mid(prefix.size());
        }
        return lines;
    }

    QStringList stateLines() const
    {
        QFile file(stateFile());
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Every box holds nothing.
    bool isEmpty() const
    {
        const QStringList lines = stateLines();
        // A missing, unreadable or blank state file shows nothing about the boxes, so it does not
        // pass as empty.
        if (lines.isEmpty())
            return false;
        for (const QString &line : lines) {
            if (!line.endsWith(QLatin1String("clients=0 clientGroups=0 servers=0 endpoints=0 flowGroups=0 flows=0")))
                return false;
        }
        return true;
    }

private:
    // Declared before m_process and therefore destroyed after it; QTemporaryDir then deletes the
    // folder with both files.
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_wifiPort = 0;
    quint16 m_ethernetPort = 0;
};

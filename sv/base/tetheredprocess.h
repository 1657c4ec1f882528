#pragma once

#include <QProcess>

// A child process that is sent SIGTERM when the thread that started it ends without
// stopping it (the program killed, aborted or crashed), so that no child is left
// running on its own. Start it from the main thread: the kernel watches the thread
// that forked, not the whole process.
class TetheredProcess : public QProcess
{
    Q_OBJECT
public:
    explicit TetheredProcess(QObject *parent = nullptr);

protected:
    void setupChildProcess() override;

private:
    qint64 m_parentPid;
};

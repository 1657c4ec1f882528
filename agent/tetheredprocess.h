#pragma once

#include <QProcess>

namespace svagent {

// A child process that is sent SIGTERM when the launcher dies without stopping it
// (killed or crashed), so that no agent is left running on its own.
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

} // namespace svagent

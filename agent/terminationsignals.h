#pragma once

#include <QObject>

class QSocketNotifier;

namespace svagent {

// Turns SIGTERM and SIGINT into a signal of the event loop, so that a launcher
// that is told to end stops its agent and keeps its settings as Exit does.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers; one object per process.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace svagent

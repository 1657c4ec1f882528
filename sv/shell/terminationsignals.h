#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT end the program the way quitting does. The handlers only write
// the signal's number into a pipe; the event loop reads it and reports it, so all the
// work of shutting down happens outside the handler.
//
// installTerminationHandlers() takes over both signals at once; a signal that arrives
// before a TerminationSignals object watches the pipe waits there until it does.
// After the first report both signals have their default action again, so a second
// one ends a shut-down that hangs.
bool installTerminationHandlers();

class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);

signals:
    void received(int signal);

private slots:
    void readPipe();

private:
    QSocketNotifier *m_notifier = nullptr;
};

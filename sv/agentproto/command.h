#pragma once

#include <QList>
#include <QObject>
#include <QString>

class AmbRequest;

// One asynchronous step run against agents: Ready, then Active while it runs,
// then one of the finished states. A call the current state does not allow is
// refused with a warning trace and otherwise ignored.
class Command : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state)
    Q_PROPERTY(QString status READ status)
    Q_PROPERTY(bool isReady READ isReady)
    Q_PROPERTY(bool isActive READ isActive)
    Q_PROPERTY(bool isComplete READ isComplete)
    Q_PROPERTY(bool isFinished READ isFinished)

public:
    enum State { Ready = 0, Active = 1, Abort = 2, Complete = 3, Timeout = 4, Error = 5 };
    Q_ENUM(State)

    explicit Command(QObject *parent = nullptr);

    State state() const { return m_state; }
    QString status() const { return m_status; }
    bool isReady() const { return m_state == Ready; }
    bool isActive() const { return m_state == Active; }
    bool isComplete() const { return m_state == Complete; }
    bool isFinished() const;
    int index() const { return m_index; }

    // For a survey tree, the cycle number.
    virtual void setIndex(int index);

signals:
    void update(const QString &status);
    // Left Active for a finished state; once per run.
    void finished();

public slots:
    void reset();
    void execute();
    void abort(const QString &reason);
    void abort();

protected slots:
    void setComplete();
    void setTimeout();
    void setError();
    void setStatus(const QString &status);
    void setStatusAndComplete(const QString &status);
    void setStatusAndTimeout(const QString &status);
    void setStatusAndError(const QString &status);

protected:
    virtual void onReset();
    // The default fails: every concrete command overrides it.
    virtual void onExecute();
    virtual void onAbort();

    // Ends the command with the request's future: completed, timed out or failed
    // (with the future's error text as status).
    void bindFuture(AmbRequest *request);
    // The same without completion, for commands that complete on a decoded record.
    void bindFutureFailures(AmbRequest *request);

private:
    void finish(State state, const char *operation);

    int m_index = 0;
    State m_state = Ready;
    QString m_status;
};

using CommandList = QList<Command *>;

/*
 * Runs the state machine of a command: execute() makes a Ready command Active, one finishing call
 * ends it, and reset() makes it Ready again. Subclasses start their work in onExecute() and report
 * through the protected slots, which bindFuture() can wire to a request's future. The state
 * changes before hooks and signals run, so code called from them sees the new state.
 */
#include "command.h"

#include "ambrequest.h"
#include "base/trace.h"

static int traceLevel = 1;

Command::Command(QObject *parent)
    : QObject(parent)
{
}

bool Command::isFinished() const
{
    return m_state == Abort || m_state == Complete || m_state == Timeout || m_state == Error;
}

void Command::setIndex(int index)
{
    m_index = index;
}

void Command::reset()
{
    if (m_state == Ready)
        return;
    if (m_state == Active) {
        SV_TRACE_WARNING << objectName() << "Command::reset" << "in active state";
        return;
    }
    m_state = Ready;
    m_status.clear();
    onReset();
}

void Command::execute()
{
    if (m_state != Ready) {
        SV_TRACE_WARNING << objectName() << "Command::execute" << "not in ready state";
        return;
    }
    // Set before the hook, which may finish the command at once, as the default onExecute() does;
    // finish() would refuse that in Ready.
    m_state = Active;
    onExecute();
}

void Command::abort(const QString &reason)
{
    if (m_state != Active) {
        SV_TRACE_WARNING << objectName() << "Command::abort" << "not in active state";
        return;
    }
    // Leaving Active first means a finishing call made during onAbort() is refused, so finished()
    // is emitted once.
    m_state = Abort;
    onAbort();
    // An empty reason keeps the last status text and emits no update.
    if (!reason.isEmpty()) {
        m_status = reason;
        emit update(reason);
    }
    emit finished();
}

void Command::abort()
{
    abort(QString());
}

void Command::setComplete()
{
    finish(Complete, "Command::setComplete");
}

void Command::setTimeout()
{
    finish(Timeout, "Command::setTimeout");
}

void Command::setError()
{
    finish(Error, "Command::setError");
}

void Command::finish(State state, const char *operation)
{
    // The first ending of a run wins: a completion that arrives after an abort changes nothing and
    // emits nothing.
    if (m_state != Active) {
        SV_TRACE_WARNING << objectName() << operation << "not active";
        return;
    }
    m_state = state;
    emit finished();
}

void Command::setStatus(const QString &status)
{
    if (m_state != Active) {
        SV_TRACE_WARNING << objectName() << "Command::setStatus" << "not active";
        return;
    }
    m_status = status;
    emit update(status);
}

void Command::setStatusAndComplete(const QString &status)
{
    // The text goes first because setStatus() is refused once the command has finished.
    setStatus(status);
    setComplete();
}

void Command::setStatusAndTimeout(const QString &status)
{
    setStatus(status);
    setTimeout();
}

void Command::setStatusAndError(const QString &status)
{
    setStatus(status);
    setError();
}

void Command::onReset()
{
}

void Command::onExecute()
{
    SV_TRACE_ERROR << objectName() << "Command::onExecute" << "no override";
    setStatusAndError(QStringLiteral("Command has no execute implementation."));
}

void Command::onAbort()
{
}

void Command::bindFuture(AmbRequest *request)
{
    bindFutureFailures(request);
    connect(request->future(), &AmbFuture::completed, this, &Command::setComplete);
}

void Command::bindFutureFailures(AmbRequest *request)
{
    // Must not be null: a request that gets no answer, such as AmbUnRegisterEndptRequest, has no
    // future to bind.
    AmbFuture *future = request->future();
    connect(future, &AmbFuture::timeout, this, &Command::setTimeout);
    connect(future, &AmbFuture::error, this, &Command::setStatusAndError);
}

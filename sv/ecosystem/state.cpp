/*
 * Carries the shared mechanics of the states: inheriting the context from the predecessor, sending
 * commands and switching. A state holds one reply and one handler at a time, and sendRequest()
 * replaces both. The handler usually sends the next command or calls moveTo(), which is how a
 * chain advances.
 */
#include "state.h"

#include "ecopairsetup.h"
#include "ecostatemachine.h"
#include "ecotimings.h"

#include "base/notice.h"
#include "base/trace.h"

#include <QTcpSocket>

static int traceLevel = 1;

State::State(const QString &name, EcosystemStateMachine *machine) : QObject(machine), m_machine(machine)
{
    setObjectName(name);
}

// The parent is the machine and not the predecessor, so the new state outlives the one that
// created it. The predecessor's reply is not taken over.
State::State(const QString &name, State *from)
    : QObject(from->m_machine),
      m_machine(from->m_machine),
      m_protocol(from->m_protocol),
      m_bindings(from->m_bindings),
      m_deviceAlias(from->m_deviceAlias)
{
    setObjectName(name);
}

State::~State()
{
    if (m_response)
        m_response->deleteLater();
    SV_TRACE_DEBUG << objectName() << "destroy state" << objectName();
}

void State::setProtocol(TlxProtocol *protocol)
{
    m_protocol = protocol;
    SV_TRACE_DEBUG << objectName() << "protocol is now"
                   << (protocol ? protocol->objectName() : QStringLiteral("(null)"));
}

bool State::handleQuery(const QString &query)
{
    Q_UNUSED(query);
    return false;
}

void State::consoleLost()
{
    stop();
}

void State::stopWaitingFor(const QString &name)
{
    // The null slot cuts every connection from this variable to this state.
    disconnect(m_bindings->variable(name), &Variable::changed, this, nullptr);
}

void State::moveTo(State *next)
{
    // A retired state must not switch the machine a second time. Its successor has no taker then
    // and is deleted here.
    if (!m_current) {
        SV_TRACE_WARNING << objectName() << "is not the current state; no switch to"
                         << (next ? next->objectName() : QStringLiteral("(null)"));
        delete next;
        return;
    }
    emit nextState(next);
}

QByteArray State::replyValue(const QByteArray &tag) const
{
    return m_response ? m_response->value(tag) : QByteArray();
}

const EcoPairSetup &State::setup() const
{
    return m_machine->setup();
}

void State::notify(const QString &text) const
{
    Info() << text;
}

void State::sendRequest(const TlxRequest &request, std::function<void()> handler)
{
    if (m_response) {
        // Disconnected first, so that the old reply can no longer reach the handler of the new
        // command before it is deleted.
        m_response->disconnect(this);
        m_response->deleteLater();
        m_response = nullptr;
    }
    m_replyHandler = nullptr;
    if (!m_current || !m_protocol) {
        SV_TRACE_WARNING << objectName() << "not current or without console; not sent:" << request.command();
        return;
    }
    // A console that is gone answers at once with its time-out reply, so no state
    // waits for a reply that cannot come.
    const bool connected = m_protocol->socket()->tcpSocket()->state() == QAbstractSocket::ConnectedState;
    m_response = m_protocol->send(request, connected ? EcoTimings::current().commandTimeout : 0);
    m_replyHandler = handler;
    connect(m_response, &TlxResponse::finished, this, [this] {
        // The handler may send the next command, which replaces the stored one.
        const std::function<void()> handler = m_replyHandler;
        if (m_current && handler)
            handler();
    });
}

void State::failPendingReply()
{
    // Data in the reply means that the console has answered, so there is nothing left to fail.
    if (!m_response || !m_response->data().isEmpty() || !m_replyHandler)
        return;
    // Keeps a later finished() from running the handler a second time.
    m_response->disconnect(this);
    // Copied because the handler may send a command, which overwrites the member while it is being
    // called.
    const std::function<void()> handler = m_replyHandler;
    handler();
}

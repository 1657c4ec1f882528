#pragma once

#include "bindings.h"
#include "tlxprotocol.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class EcosystemStateMachine;
struct EcoPairSetup;

// The base of every state of an ecosystem machine. A state sends its console
// commands through sendCommand(), reads and writes the pair's variables, and asks
// the machine to move on with nextState(); only the machine's current state may.
class State : public QObject
{
    Q_OBJECT
public:
    // The first state of a machine.
    State(const QString &name, EcosystemStateMachine *machine);
    // A successor: same machine, console client, variables and device alias.
    State(const QString &name, State *from);
    ~State() override;

    TlxProtocol *protocol() const { return m_protocol; }
    void setProtocol(TlxProtocol *protocol);
    Bindings *bindings() const { return m_bindings; }
    void setBindings(Bindings *bindings) { m_bindings = bindings; }
    QString deviceAlias() const { return m_deviceAlias; }
    void setDeviceAlias(const QString &alias) { m_deviceAlias = alias; }
    TlxResponse *response() const { return m_response; }
    EcosystemStateMachine *machine() const { return m_machine; }

    virtual void enter() = 0;
    virtual void stop() = 0;
    virtual bool handleQuery(const QString &query);
    // The machine's console connection dropped: the default stops the state; a state
    // that must run to its end answers its command in flight as failed instead.
    virtual void consoleLost();
    // Whether the console is expected to close now (after "quit").
    virtual bool awaitsClose() const { return false; }

    // Set by the machine when another state takes over: a state that is no longer
    // current sends nothing and switches nothing.
    void retire() { m_current = false; }
    bool isCurrent() const { return m_current; }

signals:
    void nextState(State *state);
    void connectedClientCountQueryDone();
    void trafficLoadQueryDone();

protected:
    // Deletes the previous reply later and sends the command with the machine's
    // command time-out (at once failed when the console is gone); its reply goes to
    // `slot` of this state.
    template <typename S>
    void sendCommand(const TlxRequest &request, void (S::*slot)())
    {
        S *self = static_cast<S *>(this);
        sendRequest(request, [self, slot] { (self->*slot)(); });
    }
    // Runs `slot` from the event loop once the variable holds a valid value, whether
    // it was stored before or after this call.
    template <typename S>
    void waitFor(const QString &name, void (S::*slot)())
    {
        Variable *variable = m_bindings->variable(name);
        connect(variable, &Variable::changed, static_cast<S *>(this), slot, Qt::QueuedConnection);
        if (variable->value().isValid())
            emit variable->changed();
    }
    void stopWaitingFor(const QString &name);

    // Asks the machine to move on; null ends it.
    void moveTo(State *next);

    bool replyOk() const { return m_response && m_response->isOk(); }
    QByteArray replyValue(const QByteArray &tag) const;
    QVariant value(const QString &name) const { return m_bindings->value(name); }
    void setValue(const QString &name, const QVariant &value) { m_bindings->setValue(name, value); }
    const EcoPairSetup &setup() const;
    // An Info notice.
    void notify(const QString &text) const;
    // Runs `slot` once after `ms` milliseconds, unless this state is gone by then.
    template <typename S>
    void after(int ms, void (S::*slot)())
    {
        S *self = static_cast<S *>(this);
        QTimer::singleShot(ms, self, [self, slot] {
            if (self->isCurrent())
                (self->*slot)();
        });
    }
    // Answers the command in flight as failed; nothing when none is waiting.
    void failPendingReply();

private:
    void sendRequest(const TlxRequest &request, std::function<void()> handler);

    EcosystemStateMachine *m_machine;
    QPointer<TlxProtocol> m_protocol;
    Bindings *m_bindings = nullptr;
    QString m_deviceAlias;
    TlxResponse *m_response = nullptr;
    std::function<void()> m_replyHandler;
    bool m_current = true;
};

/*
 * Drives one device through a chain of states. start() enters the first one, each nextState signal
 * retires the current state and enters its successor, and a null successor makes the machine
 * delete itself. A stop request and a lost console are both passed to the current state, which
 * decides how the chain goes on. The destructor settles the flow numbers the pair holds in its
 * shared Bindings.
 */
#include "ecostatemachine.h"

#include "createprotocolstate.h"
#include "tlxprotocol.h"

#include <QTcpSocket>

#include "base/notice.h"
#include "base/trace.h"

static int traceLevel = 1;

EcosystemStateMachine::EcosystemStateMachine(const QSharedPointer<Bindings> &bindings, const EcoPairSetup &setup,
                                             const EcoFlowNumbers &flowNumbers, QObject *parent)
    : QObject(parent), m_bindings(bindings), m_setup(setup), m_flowNumbers(flowNumbers)
{
    // Balanced by dropHolder() in the destructor, whose count shows which machine of the pair ends
    // last.
    m_bindings->addHolder();
    if (m_flowNumbers.owner && m_flowNumbers.release) {
        // Copied so that the lambda holds no pointer to this machine.
        const auto release = m_flowNumbers.release;
        connect(this, &EcosystemStateMachine::deallocateEcosystemFlowNumbers, m_flowNumbers.owner,
                [release](const QVariant &var) { release(var); });
    }
}

// Both machines of a pair name the same variable, and the other machine may still
// be destroying its flows: the last one to end hands the runs to the allocator and
// empties the variable, the first one reports an empty hash. So every number is
// freed exactly once, and only when no flow of the pair is left.
EcosystemStateMachine::~EcosystemStateMachine()
{
    const QString name = flowNumberVariable();
    QVariant runs = QVariantHash();
    if (m_bindings->dropHolder() == 0) {
        const QVariant held = m_bindings->value(name);
        if (held.isValid())
            runs = held;
        m_bindings->setValue(name, QVariantHash());
    }
    emit deallocateEcosystemFlowNumbers(runs);
    SV_TRACE_DEBUG << objectName() << "machine destroyed";
}

void EcosystemStateMachine::start(TlxProtocol *protocol)
{
    SV_TRACE_DEBUG << objectName() << "machine starting";
    auto *first = new CreateProtocolState(this);
    first->setProtocol(protocol);
    first->setBindings(m_bindings.data());
    first->setDeviceAlias(m_deviceAlias);
    // Set before enter(), because onNextState() drops a request whose sender is not the current
    // state, and enter() may already ask for one.
    m_current = first;
    connect(first, &State::nextState, this, &EcosystemStateMachine::onNextState);
    first->enter();
}

void EcosystemStateMachine::onNextState(State *next)
{
    // A replaced state lives on until the event loop deletes it and can still emit; its unwanted
    // successor is deleted here, since nothing else takes it over.
    if (sender() != m_current) {
        SV_TRACE_WARNING << objectName() << "a state that is not current asked for"
                         << (next ? next->objectName() : QStringLiteral("(null)")) << "; ignored";
        delete next;
        return;
    }
    SV_TRACE_DEBUG << objectName() << "machine changing from state" << m_current->objectName() << "to state"
                   << (next ? next->objectName() : QStringLiteral("(null)"));
    m_current->retire();
    m_current->deleteLater();
    m_current = next;
    if (next) {
        connect(next, &State::nextState, this, &EcosystemStateMachine::onNextState);
        next->enter();
    } else {
        deleteLater();
    }
}

void EcosystemStateMachine::onDeviceDetaching()
{
    SV_TRACE_DEBUG << objectName() << "***** STOPPING ***** ecosystem traffic for: " << m_deviceAlias;
    stop();
}

void EcosystemStateMachine::stop()
{
    SV_TRACE_DEBUG << objectName() << "machine stopping";
    // Without a current state, before start() or after the chain's end, there is nothing to wind
    // down.
    if (m_current)
        m_current->stop();
    else
        deleteLater();
}

bool EcosystemStateMachine::handleQuery(const QString &query)
{
    return m_current ? m_current->handleQuery(query) : false;
}

int EcosystemStateMachine::allocateFlowNumbers(int n)
{
    if (!m_flowNumbers.owner || !m_flowNumbers.allocate)
        return 0;
    return m_flowNumbers.allocate(n);
}

void EcosystemStateMachine::adoptConsole(TlxProtocol *console)
{
    if (m_console == console)
        return;
    m_console = console;
    // Kept now because a Qt socket no longer reports its peer once it has disconnected, and
    // reopenConsole() needs both values then.
    m_consoleAddress = console->socket()->tcpSocket()->peerAddress();
    m_consolePort = console->socket()->tcpSocket()->peerPort();
    connect(console, &TlxProtocol::disconnected, this, &EcosystemStateMachine::onConsoleLost);
}

TlxProtocol *EcosystemStateMachine::reopenConsole()
{
    if (m_consoleAddress.isNull() || m_consolePort == 0)
        return nullptr;
    SV_TRACE_DEBUG << objectName() << "reopening the console to" << m_consoleAddress.toString() << m_consolePort;
    // The machine is the parent, so the console cannot outlive it. m_console stays unchanged until
    // adoptConsole() is called with the new one.
    auto *console = new TlxProtocol(this);
    console->login(m_consoleAddress, m_consolePort, objectName());
    return console;
}

void EcosystemStateMachine::onConsoleLost()
{
    // A state that awaits the close treats the drop as expected, so it is neither reported nor
    // passed on.
    if (!m_current || m_current->awaitsClose())
        return;
    SV_TRACE_WARNING << objectName() << "console connection lost in" << m_current->objectName();
    Info() << "Ecosystem Traffic: lost the console connection to device " << m_deviceAlias;
    m_current->consoleLost();
}

/*
 * Implements the value behaviour of an endpoint entry: copying, comparing, clearing and tracing.
 * The single-pair accessors work on the first element of the private list and leave further pairs
 * untouched. registerMetaTypes() has to run before entries travel through queued connections.
 */
#include "endptarxentry.h"

#include "base/trace.h"

static int traceLevel = 1;

EndptArxEntry::EndptArxEntry(QObject *parent)
    : QObject(parent)
{
}

// A QObject cannot be copied, so the base starts fresh: parent, object name and signal connections
// do not come along.
EndptArxEntry::EndptArxEntry(const EndptArxEntry &other)
    : QObject(nullptr),
      m_bindingTag(other.m_bindingTag),
      m_endptId(other.m_endptId),
      m_endptType(other.m_endptType),
      m_privateAddrPorts(other.m_privateAddrPorts),
      m_publicAddress(other.m_publicAddress),
      m_publicPort(other.m_publicPort)
{
}

EndptArxEntry &EndptArxEntry::operator=(const EndptArxEntry &other)
{
    // Only the data fields are assigned; this object keeps its own parent, name and connections.
    if (this != &other) {
        m_bindingTag = other.m_bindingTag;
        m_endptId = other.m_endptId;
        m_endptType = other.m_endptType;
        m_privateAddrPorts = other.m_privateAddrPorts;
        m_publicAddress = other.m_publicAddress;
        m_publicPort = other.m_publicPort;
    }
    return *this;
}

bool EndptArxEntry::operator==(const EndptArxEntry &other) const
{
    return m_bindingTag == other.m_bindingTag && m_endptId == other.m_endptId && m_endptType == other.m_endptType
           && m_publicPort == other.m_publicPort && m_publicAddress == other.m_publicAddress;
}

void EndptArxEntry::registerMetaTypes()
{
    // A function-local static is initialized once, even when several threads call, so repeated
    // calls register nothing again.
    static const bool registered = [] {
        qRegisterMetaType<EndptAddrPort>("EndptAddrPort");
        qRegisterMetaType<EndptArxEntry>("EndptArxEntry");
        qRegisterMetaType<EndptArxEntryHash>("EndptArxEntryHash");
        qRegisterMetaType<EndptArxEntryValues>("EndptArxEntryValues");
        return true;
    }();
    Q_UNUSED(registered)
}

EndptAddrPort EndptArxEntry::privateAddrPort() const
{
    // first() must not be called on an empty list, hence the default pair.
    return m_privateAddrPorts.isEmpty() ? EndptAddrPort() : m_privateAddrPorts.first();
}

void EndptArxEntry::setPrivateAddrPort(const EndptAddrPort &pair)
{
    if (m_privateAddrPorts.isEmpty())
        m_privateAddrPorts.append(pair);
    else
        m_privateAddrPorts.first() = pair;
}

void EndptArxEntry::setPrivateAddress(const QHostAddress &address)
{
    // Keeps the current port, or 0 when there is no pair yet. On a fresh entry, setting an address
    // appends it with port 0, and setting port 5000 then changes that same pair, so one pair
    // results.
    setPrivateAddrPort(EndptAddrPort(address, privatePort()));
}

void EndptArxEntry::setPrivatePort(quint32 port)
{
    setPrivateAddrPort(EndptAddrPort(privateAddress(), port));
}

void EndptArxEntry::setPublicAddrPort(const EndptAddrPort &pair)
{
    m_publicAddress = pair.address();
    m_publicPort = pair.port();
}

void EndptArxEntry::clear()
{
    m_endptId = 0;
    m_endptType = 0;
    m_privateAddrPorts.clear();
    m_publicAddress.clear();
    m_publicPort = 0;
}

void EndptArxEntry::dump() const
{
    // A copy starts without an object name, so its lines have an empty prefix unless one is set.
    const QString name = objectName();
    SV_TRACE_DEBUG << name << "Registered name     " << m_bindingTag;
    SV_TRACE_DEBUG << name << " unique id          " << m_endptId;
    SV_TRACE_DEBUG << name << " endpt type         " << m_endptType;
    SV_TRACE_DEBUG << name << " private addr count " << m_privateAddrPorts.size();
    for (const EndptAddrPort &pair : m_privateAddrPorts) {
        SV_TRACE_DEBUG << name << " private address  " << pair.address().toString();
        SV_TRACE_DEBUG << name << " private port     " << pair.port();
    }
    SV_TRACE_DEBUG << name << " public address     " << m_publicAddress.toString();
    SV_TRACE_DEBUG << name << " public port        " << m_publicPort;
}

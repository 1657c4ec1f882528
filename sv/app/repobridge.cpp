/*
 * Requests travel to the Repository and its answers come back through queued signals, so that
 * neither side runs code in the other's thread. A request sets the pending flag, and an update, a
 * detachment or an error clears it. An update replaces the stored list, a detachment empties it,
 * and an error leaves it as it was.
 */
#include "repobridge.h"

#include "base/trace.h"

#include "agentproto/repository.h"

static int traceLevel = 1;

RepoBridge::RepoBridge(Repository *repository, QObject *parent)
    : QObject(parent), m_repository(repository)
{
    // The counter is shared by all bridges and is not locked, so they must be created in one
    // thread.
    static int counter = 0;
    setObjectName(QStringLiteral("repobridge%1").arg(++counter));
    SV_TRACE_DEBUG << objectName() << "created";
    m_name = objectName();
    connect(this, &RepoBridge::z_attach, repository, &Repository::attach, Qt::QueuedConnection);
    connect(this, &RepoBridge::z_detach, repository, &Repository::detach, Qt::QueuedConnection);
    connect(repository, &Repository::updated, this, &RepoBridge::z_updated, Qt::QueuedConnection);
    connect(repository, &Repository::detached, this, &RepoBridge::z_detached, Qt::QueuedConnection);
    connect(repository, &Repository::error, this, &RepoBridge::z_error, Qt::QueuedConnection);
}

// The Repository belongs to the worker, which deletes it in its own thread.
RepoBridge::~RepoBridge()
{
    SV_TRACE_DEBUG << m_name << "destroyed";
}

void RepoBridge::attach(const QString &serverPort, const QString &serverAddr)
{
    if (m_pending) {
        SV_TRACE_WARNING << m_name << "ARX refresh is pending, ignoring attach request";
        return;
    }
    // Both setters must run before the flag is set, since they refuse a new value while a request
    // is pending.
    setAddress(serverAddr);
    setService(serverPort);
    // The connections are queued, so an answer cannot be handled before the next line has set the
    // flag.
    emit z_attach(m_service, m_address);
    m_pending = true;
}

void RepoBridge::detach()
{
    if (m_pending) {
        SV_TRACE_WARNING << m_name << "ARX refresh is pending, ignoring detach request";
        return;
    }
    emit z_detach();
    m_pending = true;
}

void RepoBridge::setAddress(const QString &address)
{
    setServerField(&m_address, address, "AMB repository address =",
                   "ARX refresh is pending, address was not set to");
}

void RepoBridge::setService(const QString &service)
{
    setServerField(&m_service, service, "AMB repository service =",
                   "ARX refresh is pending, service was not set to");
}

void RepoBridge::setServerField(QString *field, const QString &value, const char *setText,
                                const char *refusedText)
{
    // Compared before the pending check, so repeating the current value during a request gives no
    // warning. For attach it means that a known address and service are sent again without a
    // changed signal.
    if (value == *field)
        return;
    if (m_pending) {
        SV_TRACE_WARNING << m_name << refusedText << value;
        return;
    }
    SV_TRACE_DEBUG << m_name << setText << value;
    *field = value;
    emit changed();
}

void RepoBridge::z_updated(EndptArxEntryHash hash)
{
    SV_TRACE_DEBUG << m_name << "AMB repository updated";
    m_pending = false;
    m_hash = hash;
    emit updated(hash);
}

void RepoBridge::z_detached()
{
    SV_TRACE_DEBUG << m_name << "AMB repository detached";
    m_pending = false;
    m_hash.clear();
    emit detached();
}

void RepoBridge::z_error(QString errorString)
{
    SV_TRACE_DEBUG << m_name + QStringLiteral(": ") + errorString;
    m_pending = false;
    emit error(errorString);
}

void RepoBridge::onCreateFixedDeviceFromEndpt(EndptArxEntryValues list)
{
    // Neither this slot nor the two below look at the pending flag, so endpoint values pass
    // through during a request too.
    emit createFixedDeviceFromEndpt(list);
}

void RepoBridge::onCreateMobileDeviceFromEndpt(EndptArxEntryValues list)
{
    emit createMobileDeviceFromEndpt(list);
}

void RepoBridge::onCreateEcosystemDeviceFromEndpt(EndptArxEntryValues list)
{
    emit createEcosystemDeviceFromEndpt(list);
}

/*
 * Keeps the SLAs, networks and ecosystem types as QObject children and finds them again by type,
 * so no separate list has to match the ownership. The create functions and the child setters pass
 * through adopt(), which sets the parent and forwards the child's changed(). copy() and
 * readElement() rebuild children under a signal blocker, so many single edits reach listeners as
 * one. Ecosystem rows refer to networks by name, not by pointer.
 */
#include "config.h"

#include "base/detachchildren.h"
#include "base/domlist.h"
#include "base/hosttypes.h"
#include "ecosystemtype.h"
#include "network.h"
#include "signalsla.h"
#include "trafficsla.h"

static const char *const placeholderText =
    "Change this by clicking on the <Report> icon and then the <Assessment Information> button.";

Config::Config(QObject *parent)
    : QObject(parent), m_siteLocation(QLatin1String(placeholderText)),
      m_testedBy(QLatin1String(placeholderText)), m_testDescription(QLatin1String(placeholderText))
{
}

// Emits only when the text differs, so writing the same text back from a changed() handler ends
// there instead of looping.
void Config::setText(QString &field, const QString &text)
{
    if (field == text)
        return;
    field = text;
    emit changed();
}

// Qt::UniqueConnection matters for a child that already belongs here: setTrafficSlas() adopts kept
// SLAs again, and a second connection would emit changed() twice for one edit.
template <typename T>
T *Config::adopt(T *child)
{
    child->setParent(this);
    connect(child, &T::changed, this, &Config::changed, Qt::UniqueConnection);
    return child;
}

void Config::setAlias(const QString &alias) { setText(m_alias, alias); }
void Config::setSiteLocation(const QString &text) { setText(m_siteLocation, text); }
void Config::setTestedBy(const QString &text) { setText(m_testedBy, text); }
void Config::setTestDescription(const QString &text) { setText(m_testDescription, text); }

void Config::setRepositoryServerAddrPort(const QString &addrPort)
{
    setText(m_repositoryServerAddrPort, addrPort);
}

// Only announces the host type and stores nothing; hostTypes() lists a new type once a traffic SLA
// carries it.
void Config::addHostType(QString hostType)
{
    emit hostTypeAdded(hostType);
}

void Config::removeHostType(QString hostType)
{
    emit hostTypeRemoved(hostType);
}

// ---- traffic SLAs

QList<TrafficSla *> Config::trafficSlas() const
{
    return findChildren<TrafficSla *>();
}

QList<TrafficSla *> Config::trafficSlasForHostType(const QString &hostType) const
{
    QList<TrafficSla *> result;
    for (TrafficSla *sla : trafficSlas()) {
        if (sla->hostType() == hostType)
            result << sla;
    }
    return result;
}

TrafficSla *Config::trafficSla(const QString &hostType, const QString &protocol,
                               const QString &direction, const QString &application) const
{
    for (TrafficSla *sla : trafficSlasForHostType(hostType)) {
        if (sla->protocol() == protocol && sla->direction() == direction
            && sla->application() == application)
            return sla;
    }
    return nullptr;
}

QStringList Config::hostTypes() const
{
    QStringList types = builtInHostTypes();
    for (TrafficSla *sla : trafficSlas()) {
        if (!types.contains(sla->hostType()))
            types << sla->hostType();
    }
    return types;
}

// Also true when there are no traffic SLAs at all.
bool Config::trafficSlasAreDefault() const
{
    for (TrafficSla *sla : trafficSlas()) {
        if (!sla->isDefault())
            return false;
    }
    return true;
}

TrafficSla *Config::createTrafficSla(TrafficSla *source)
{
    TrafficSla *sla = adopt(source ? new TrafficSla(*source) : new TrafficSla);
    emit changed();
    return sla;
}

// Only the pointer is compared until it is known to be a child, so null or an SLA of another
// configuration is left alone.
void Config::removeTrafficSla(TrafficSla *sla)
{
    if (!trafficSlas().contains(sla))
        return;
    delete sla;
    emit changed();
}

void Config::setTrafficSlas(const QList<TrafficSla *> &slas)
{
    if (slas == trafficSlas())
        return;
    for (TrafficSla *current : trafficSlas()) {
        if (!slas.contains(current))
            delete current;
    }
    // A new parent appends the child at the end, so detaching and adopting in turn reproduces the
    // list order. With children A, B, C and the list C, A, the loop above deletes B; then C moves
    // behind A, and A behind C, which leaves C, A.
    for (TrafficSla *sla : slas) {
        sla->setParent(nullptr);  // so that a kept SLA takes its place in list order
        adopt(sla);
    }
    emit changed();
}

// ---- signal SLA

SignalSla *Config::signalSla() const
{
    return findChild<SignalSla *>();
}

SignalSla *Config::createSignalSla(SignalSla *source)
{
    SignalSla *sla = adopt(source ? new SignalSla(*source) : new SignalSla);
    emit changed();
    return sla;
}

// Null removes the signal SLA and leaves none. The old one is deleted before the new one is
// adopted, since signalSla() returns the first child of this type.
void Config::setSignalSla(SignalSla *sla)
{
    SignalSla *current = signalSla();
    if (current == sla)
        return;
    delete current;
    if (sla)
        adopt(sla);
    emit changed();
}

// ---- networks

QList<Network *> Config::networks() const
{
    return findChildren<Network *>();
}

QStringList Config::networkNames() const
{
    QStringList names;
    for (Network *network : networks())
        names << network->name();
    return names;
}

Network *Config::network(const QString &name) const
{
    for (Network *network : networks()) {
        if (network->name() == name)
            return network;
    }
    return nullptr;
}

Network *Config::createNetwork(Network *source)
{
    Network *network = adopt(source ? new Network(*source) : new Network);
    emit changed();
    return network;
}

// Compares names, so two networks with the same name both count as in use when a row names it.
bool Config::networkInUse(Network *network) const
{
    if (!network)
        return false;
    for (EcosystemType *type : ecosystemTypes()) {
        for (EcosystemDetail *detail : type->details()) {
            if (detail->network() == network->name())
                return true;
        }
    }
    return false;
}

// Returns true without deleting or emitting for null, and for another configuration's network
// whose name no row here uses.
bool Config::removeNetwork(Network *network)
{
    if (networkInUse(network))
        return false;
    if (networks().contains(network)) {
        delete network;
        emit changed();
    }
    return true;
}

// ---- ecosystem types

QList<EcosystemType *> Config::ecosystemTypes() const
{
    return findChildren<EcosystemType *>();
}

EcosystemType *Config::createEcosystemType(const QString &name)
{
    EcosystemType *type = adopt(new EcosystemType(name));
    emit changed();
    return type;
}

QList<EcosystemDetail *> Config::ecosystemDetails(const QString &name) const
{
    for (EcosystemType *type : ecosystemTypes()) {
        if (type->name() == name)
            return type->details();
    }
    return {};
}

void Config::copyEcosystems(Config *other)
{
    if (!other || other == this)
        return;
    detachAndDeleteLater(ecosystemTypes());
    for (EcosystemType *source : other->ecosystemTypes()) {
        EcosystemType *type = createEcosystemType(source->name());
        for (EcosystemDetail *sourceDetail : source->details())
            type->createDetail(sourceDetail);
    }
}

// ---- the whole configuration

Config *Config::copy(Config *other)
{
    // The blocker lives only inside this block, so the changed() after it gets out. That one is
    // emitted even when the other is null or this configuration itself.
    if (other && other != this) {
        const QSignalBlocker quiet(this);
        m_alias = other->m_alias;
        m_siteLocation = other->m_siteLocation;
        m_testedBy = other->m_testedBy;
        m_testDescription = other->m_testDescription;
        m_repositoryServerAddrPort = other->m_repositoryServerAddrPort;

        detachAndDeleteLater(trafficSlas());
        for (TrafficSla *sla : other->trafficSlas())
            createTrafficSla(sla);

        // signalSla() returns the first child found, so the old signal SLA must be gone from the
        // children before the new one is added. When the other has none, createSignalSla() gets
        // null and makes a fresh one.
        detachAndDeleteLater(findChildren<SignalSla *>());
        createSignalSla(other->signalSla());

        copyEcosystems(other);
    }
    emit changed();
    return this;
}

// QDomElement is a handle to shared data, so attributes set on the returned element still reach
// the tree after it was appended.
static QDomElement appendElement(QDomElement &parent, const QString &tag)
{
    QDomElement element = parent.ownerDocument().createElement(tag);
    parent.appendChild(element);
    return element;
}

void Config::save(QDomElement &element)
{
    element.setAttribute(QStringLiteral("id"), objectName());
    element.setAttribute(QStringLiteral("name"), m_alias);
    element.setAttribute(QStringLiteral("siteLocation"), m_siteLocation);
    element.setAttribute(QStringLiteral("testedBy"), m_testedBy);
    element.setAttribute(QStringLiteral("testDescription"), m_testDescription);

    appendListElement(element, QStringLiteral("trafficSlas"), QStringLiteral("trafficSla"), trafficSlas());

    // Without a signal SLA the six texts are written empty, which reads back as
    // an empty signal SLA.
    QDomElement signal = appendElement(element, QStringLiteral("signalSla"));
    if (SignalSla *sla = signalSla())
        sla->save(signal);
    else
        SignalSla().save(signal);

    appendListElement(element, QStringLiteral("networks"), QStringLiteral("network"), networks());
    appendListElement(element, QStringLiteral("ecosystems"), QStringLiteral("ecosystem"), ecosystemTypes());

    QDomElement hotspot = appendElement(element, QStringLiteral("hotspot"));
    hotspot.setAttribute(QStringLiteral("repositoryServerAddrPort"), m_repositoryServerAddrPort);
}

void Config::parse(QDomElement &element, const QString &version)
{
    readElement(element, version);
    emit changed();
}

// Kept apart from parse() so that the blocker ends with this function, before parse() emits
// changed(). An absent attribute leaves the current text, because that is passed as the default.
void Config::readElement(QDomElement &element, const QString &version)
{
    const QSignalBlocker quiet(this);
    setObjectName(element.attribute(QStringLiteral("id"), objectName()));
    setAlias(element.attribute(QStringLiteral("name"), m_alias));
    setSiteLocation(element.attribute(QStringLiteral("siteLocation"), m_siteLocation));
    setTestedBy(element.attribute(QStringLiteral("testedBy"), m_testedBy));
    setTestDescription(element.attribute(QStringLiteral("testDescription"), m_testDescription));

    // Without a trafficSlas element the present SLAs stay; an empty one removes them all.
    if (!element.firstChildElement(QStringLiteral("trafficSlas")).isNull()) {
        detachAndDeleteLater(trafficSlas());
        forEachListItem(element, QStringLiteral("trafficSlas"), [&](QDomElement &child) {
            createTrafficSla()->parse(child, version);
        });
    }

    // The signal SLA is replaced even when its element is absent; a fresh one then takes its
    // place.
    detachAndDeleteLater(findChildren<SignalSla *>());
    QDomElement signal = element.firstChildElement(QStringLiteral("signalSla"));
    SignalSla *signalSla = createSignalSla();
    if (!signal.isNull())
        signalSla->parse(signal, version);

    // Networks are cleared before the ecosystem types are read, because createDefaultEcosystems()
    // also creates the network Open, which a later clearing would remove again.
    detachAndDeleteLater(networks());
    forEachListItem(element, QStringLiteral("networks"),
                    [&](QDomElement &child) { createNetwork()->parse(child, version); });

    detachAndDeleteLater(ecosystemTypes());
    if (element.firstChildElement(QStringLiteral("ecosystems")).isNull())
        createDefaultEcosystems();
    forEachListItem(element, QStringLiteral("ecosystems"), [&](QDomElement &child) {
        createEcosystemType(QString())->parse(child, version);
    });

    // attribute() on a null element returns the default, so a file without a hotspot element keeps
    // the current address.
    const QDomElement hotspot = element.firstChildElement(QStringLiteral("hotspot"));
    m_repositoryServerAddrPort = hotspot.attribute(QStringLiteral("repositoryServerAddrPort"),
                                                   m_repositoryServerAddrPort);
}

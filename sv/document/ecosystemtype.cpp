/*
 * Holds the rows of an ecosystem type and moves them to and from XML. A type keeps no list of its
 * own: its rows are its direct QObject children, looked up on each call, so creating a row with
 * the type as parent is what adds it. Each row's changed() is forwarded to the type's, which lets
 * a listener watch the type alone. Parsing replaces the rows and fills each new one through its
 * setters.
 */
#include "ecosystemtype.h"

#include "base/detachchildren.h"
#include "base/domflags.h"
#include "base/hosttypes.h"

EcosystemDetail::EcosystemDetail(QObject *parent) : QObject(parent) {}

// QObject itself cannot be copied, so only the values are taken; parent, object name and
// connections stay those of the target.
EcosystemDetail &EcosystemDetail::operator=(const EcosystemDetail &other)
{
    if (this == &other)
        return *this;
    m_default = other.m_default;
    m_enabled = other.m_enabled;
    m_targetClient = other.m_targetClient;
    m_hostType = other.m_hostType;
    m_network = other.m_network;
    m_power = other.m_power;
    return *this;
}

void EcosystemDetail::setText(QString &field, const QString &text)
{
    if (field == text)
        return;
    field = text;
    // Cleared before the signal, so a listener already sees the row as no longer default.
    m_default = false;
    emit changed();
}

void EcosystemDetail::setTargetClient(const QString &count) { setText(m_targetClient, count); }
void EcosystemDetail::setHostType(const QString &hostType) { setText(m_hostType, hostType); }
void EcosystemDetail::setNetwork(const QString &networkName) { setText(m_network, networkName); }
void EcosystemDetail::setPower(const QString &power) { setText(m_power, power); }

void EcosystemDetail::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit changed();
}

void EcosystemDetail::save(QDomElement &element)
{
    element.setAttribute(QStringLiteral("default"), flagText(m_default));
    element.setAttribute(QStringLiteral("enabled"), flagText(m_enabled));
    element.setAttribute(QStringLiteral("hosttype"), m_hostType);
    element.setAttribute(QStringLiteral("network"), m_network);
    element.setAttribute(QStringLiteral("power"), m_power);
    // An absent attribute reads back as an empty text, so leaving it out loses nothing.
    if (!m_targetClient.isEmpty())
        element.setAttribute(QStringLiteral("targetClient"), m_targetClient);
}

void EcosystemDetail::parse(QDomElement &element, QString version)
{
    Q_UNUSED(version)
    setEnabled(attributeFlag(element, QStringLiteral("enabled")));
    setHostType(currentHostTypeName(element.attribute(QStringLiteral("hosttype"))));
    setNetwork(element.attribute(QStringLiteral("network")));
    setTargetClient(element.attribute(QStringLiteral("targetClient")));
    setPower(element.attribute(QStringLiteral("power"), QStringLiteral("14")));
    // Must follow the text setters, since each text they change clears the flag. It is assigned
    // directly, so the signal below is what reports it.
    m_default = attributeFlag(element, QStringLiteral("default"));
    emit changed();
}

EcosystemType::EcosystemType(const QString &name, QObject *parent)
    : QObject(parent), m_name(name)
{
}

QList<EcosystemDetail *> EcosystemType::details() const
{
    return findChildren<EcosystemDetail *>(QString(), Qt::FindDirectChildrenOnly);
}

EcosystemDetail *EcosystemType::createDetail(const EcosystemDetail *source)
{
    auto *detail = new EcosystemDetail(this);
    // Copied before the connection is made; the single changed() below announces the finished row.
    if (source)
        *detail = *source;
    connect(detail, &EcosystemDetail::changed, this, &EcosystemType::changed);
    emit changed();
    return detail;
}

void EcosystemType::save(QDomElement &element)
{
    element.setAttribute(QStringLiteral("name"), m_name);
    for (EcosystemDetail *detail : details()) {
        QDomElement row = element.ownerDocument().createElement(QStringLiteral("detail"));
        detail->save(row);
        element.appendChild(row);
    }
}

void EcosystemType::parse(QDomElement &element, const QString &version)
{
    m_name = element.attribute(QStringLiteral("name"));
    // The old rows must stop being children before new ones are added: with deletion merely
    // deferred, details() would still list them and save() would write them.
    detachAndDeleteLater(details());
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        // The row is already connected when it is parsed, so the type emits changed() several
        // times per row.
        createDetail()->parse(child, version);
    }
}

#include "measurement.h"

#include "base/domlist.h"
#include "base/metricnames.h"
#include "base/xmlnumber.h"

#include <QDebug>
#include <QDomElement>
#include <QDomNodeList>

#include <algorithm>
#include <limits>

namespace {

const QString ecosystemDeviceTag = QStringLiteral("ecosystem device");
const QString defaultEcosystemDevice = QStringLiteral("Ecosystem device");
const QString legacyHostPrefix = QStringLiteral("PDA_");

// Files from before tags were stored: these two rates carry their own metric.
bool takesMetricTagWhenUntagged(const QString &metric)
{
    return metric == MetricName::EcosystemUpstreamTxRate || metric == MetricName::EcosystemUpstreamRxRate;
}

// Older files name the smartphone host type "PDA".
QString upgradeTagValue(QString value)
{
    if (value.startsWith(legacyHostPrefix))
        value.replace(legacyHostPrefix, QStringLiteral("Smartphone_"));
    return value;
}

// Text that is no number, or a number beyond any date, gives 0.
qint64 msecsOfSeconds(const QString &text)
{
    const qint64 seconds = text.toLongLong();
    const qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    return seconds > -limit && seconds < limit ? seconds * 1000 : 0;
}

} // namespace

Measurement::Measurement(QObject *parent)
    : QObject(parent), m_msecsSinceEpoch(QDateTime::currentMSecsSinceEpoch())
{
}

Measurement::Measurement(const Measurement &other)
    : QObject(nullptr),
      m_cycle(other.m_cycle),
      m_msecsSinceEpoch(other.m_msecsSinceEpoch),
      m_location(other.m_location),
      m_quantity(other.m_quantity),
      m_metric(other.m_metric),
      m_primaryClient(other.m_primaryClient),
      m_secondaryClient(other.m_secondaryClient),
      m_bssid(other.m_bssid),
      m_usedBssid(other.m_usedBssid),
      m_tags(other.m_tags)
{
}

Measurement &Measurement::operator=(const Measurement &other)
{
    m_cycle = other.m_cycle;
    m_location = other.m_location;
    m_msecsSinceEpoch = other.m_msecsSinceEpoch;
    m_quantity = other.m_quantity;
    m_metric = other.m_metric;
    m_primaryClient = other.m_primaryClient;
    m_secondaryClient = other.m_secondaryClient;
    m_bssid = other.m_bssid;
    m_usedBssid = other.m_usedBssid;
    return *this;
}

void Measurement::clear()
{
    *this = Measurement();
}

void Measurement::setTag(const QString &name, const QString &value)
{
    if (value.isEmpty())
        m_tags.remove(name);
    else
        m_tags.insert(name, value);
}

void Measurement::save(QDomElement &element) const
{
    element.setAttribute(QStringLiteral("isMissing"), m_quantity.isMissing() ? "1" : "0");
    element.setAttribute(QStringLiteral("value"), xmlNumber(m_quantity.isMissing() ? 0.0 : m_quantity.value()));
    element.setAttribute(QStringLiteral("units"), Quantity::unitsKey(m_quantity.units()));
    // Readers that do not know "isNull" take the record as the value 0, as they always did.
    if (m_quantity.isNull())
        element.setAttribute(QStringLiteral("isNull"), "1");
    element.setAttribute(QStringLiteral("cycle"), m_cycle);
    element.setAttribute(QStringLiteral("datetime"), QString::number(secondsSinceEpoch()));
    element.setAttribute(QStringLiteral("location_x"), xmlNumber(m_location.x()));
    element.setAttribute(QStringLiteral("location_y"), xmlNumber(m_location.y()));
    element.setAttribute(QStringLiteral("metric"), m_metric);
    element.setAttribute(QStringLiteral("client"), m_primaryClient);
    element.setAttribute(QStringLiteral("secondaryClient"), m_secondaryClient);
    element.setAttribute(QStringLiteral("bssid"), m_bssid);
    element.setAttribute(QStringLiteral("usedBssid"), m_usedBssid);

    // The writer leaves out what the reader adds to every record, so that a record
    // reads back as it was and the file does not change from one save to the next.
    Tags written = m_tags;
    if (written.value(ecosystemDeviceTag) == defaultEcosystemDevice)
        written.remove(ecosystemDeviceTag);
    if (written.isEmpty() && !takesMetricTagWhenUntagged(m_metric))
        return;
    QStringList names = written.keys();
    std::sort(names.begin(), names.end());
    appendListElement(element, QStringLiteral("tags"), QStringLiteral("tag"), names,
                      [&](QDomElement &tag, const QString &name) {
                          tag.setAttribute(QStringLiteral("name"), name);
                          tag.setAttribute(QStringLiteral("value"), written.value(name));
                      });
}

void Measurement::parse(const QDomElement &element, const QString &)
{
    Quantity quantity;
    if (element.attribute(QStringLiteral("isMissing"), QStringLiteral("0")).toInt() != 0)
        quantity.setMissing();
    else if (element.attribute(QStringLiteral("isNull"), QStringLiteral("0")).toInt() == 0)
        quantity.setValue(element.attribute(QStringLiteral("value"), QStringLiteral("0")).toDouble());
    const QString units = element.attribute(QStringLiteral("units"), Quantity::unitsKey(m_quantity.units()));
    quantity.setUnits(static_cast<Quantity::Units>(Quantity::unitsFromKey(units)));
    m_quantity = quantity;

    m_cycle = element.attribute(QStringLiteral("cycle"), QString::number(m_cycle)).toInt();
    if (element.hasAttribute(QStringLiteral("datetime")))
        m_msecsSinceEpoch = msecsOfSeconds(element.attribute(QStringLiteral("datetime")));
    else
        m_msecsSinceEpoch = secondsSinceEpoch() * 1000;
    m_location = Location(QPointF(element.attribute(QStringLiteral("location_x"), QStringLiteral("0")).toDouble(),
                                  element.attribute(QStringLiteral("location_y"), QStringLiteral("0")).toDouble()),
                          nullptr);

    m_metric = element.attribute(QStringLiteral("metric"), m_metric);
    m_primaryClient = element.attribute(QStringLiteral("client"), m_primaryClient);
    m_secondaryClient = element.attribute(QStringLiteral("secondaryClient"), m_secondaryClient);
    m_bssid = element.attribute(QStringLiteral("bssid"), m_bssid);
    m_usedBssid = element.attribute(QStringLiteral("usedBssid"), m_usedBssid);

    const QDomElement tags = element.firstChildElement(QStringLiteral("tags"));
    if (tags.isNull()) {
        if (takesMetricTagWhenUntagged(m_metric))
            setTag(QStringLiteral("metric"), m_metric);
    } else {
        const QDomNodeList items = tags.elementsByTagName(QStringLiteral("tag"));
        for (int i = 0; i < items.size(); ++i) {
            const QDomElement tag = items.at(i).toElement();
            setTag(tag.attribute(QStringLiteral("name")), upgradeTagValue(tag.attribute(QStringLiteral("value"))));
        }
    }
    if (!hasTag(ecosystemDeviceTag))
        setTag(ecosystemDeviceTag, defaultEcosystemDevice);
}

QDebug operator<<(QDebug debug, const Measurement &measurement)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Msmt(" << measurement.cycle() << "," << measurement.metric() << ","
                              << measurement.quantity() << "," << measurement.primaryClient() << ","
                              << measurement.bssid() << ")";
    return debug;
}

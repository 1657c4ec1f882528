/*
 * Builds up one assessment, either live from the slots a survey calls or from a project file
 * through parse(), and writes it out with save(). Stations open the client entries under which
 * measurements are filed, so a station has to be added before the measurements of its client.
 * Within a live cycle the location comes first, then the measurements that take it over, and
 * measureEnd() closes the cycle. Cycle n belongs to the location at index n - 1, which is why
 * removing a cycle renumbers those behind it. save() checks nothing itself; saveRefusal() gives
 * the reason not to call it.
 */
#include "result.h"

#include "area.h"
#include "base/xmlstream.h"
#include "base/namecounter.h"
#include "base/trace.h"
#include "clientresult.h"
#include "config.h"
#include "recordlimits.h"
#include "station.h"

#include <QSet>
#include <QLocale>

static int traceLevel = 1;

// Shared by all results: the constructor takes an object name from it, save() writes that name as
// the id, and parse() passes on the id a file brought.
static NameCounter resultNames(QStringLiteral("result"));

// Whole seconds and no time zone: a time that went through the file has lost its milliseconds and
// is read as local time.
const QString Result::timeFormat = QStringLiteral("ddd MMM d yyyy hh:mm:ss");

namespace {

// The C locale keeps day and month names English whatever the user's language, so that a file
// written under one locale can be read under another.
QString timeText(const QDateTime &time)
{
    return QLocale::c().toString(time, Result::timeFormat);
}

// Text in any other format gives an invalid time, not an error.
QDateTime parseTime(const QString &text)
{
    return QLocale::c().toDateTime(text, Result::timeFormat);
}

// A list element holding one element per text, the text in its `value` attribute.
void writeValueList(QXmlStreamWriter &writer, const QString &listTag, const QString &itemTag,
                    const QStringList &values)
{
    writeStreamList(writer, listTag, itemTag, values,
                    [&](const QString &value) { writer.writeAttribute(QStringLiteral("value"), value); });
}

// The `value` attributes of the items of the current list element.
QStringList readValueList(QXmlStreamReader &reader)
{
    QStringList values;
    forEachStreamItem(reader, [&] {
        // The attributes belong to the start element the reader stands on, so they are read before
        // skipElement() moves past it.
        values << streamAttribute(reader, QLatin1String("value"));
        skipElement(reader);
    });
    return values;
}

} // namespace

// m_time is declared before m_name and so is set first; the default name is made from it. parse()
// relies on that link when a file gives no time.
Result::Result(QObject *parent)
    : QObject(parent), m_time(QDateTime::currentDateTime()), m_name(timeText(m_time)),
      m_config(new Config(this))
{
    setObjectName(resultNames.take());
    // An edit of the assessment's own SLAs changes its grading.
    connect(m_config, &Config::changed, this, &Result::changed);
}

Result::~Result()
{
    // Locations and measurements are children and go with the QObject; stations have no parent and
    // must be deleted here. One that addStation() replaced has already left the hash, so it is not
    // deleted twice.
    qDeleteAll(m_stations);
}

void Result::setName(const QString &name)
{
    m_name = name;
    emit changed();
}

// A null area leaves the result without a parent, and whoever calls this must then see to its
// deletion.
void Result::setArea(Area *area)
{
    m_area = area;
    setParent(area);
    emit changed();
}

void Result::setConfig(Config *config)
{
    // The Config object stays the same one, so the connection made in the constructor and pointers
    // from config() remain valid.
    m_config->copy(config);
}

Location *Result::location(int cycle) const
{
    return cycle >= 1 && cycle <= m_locations.size() ? m_locations.at(cycle - 1) : nullptr;
}

Station *Result::station(const QString &client) const
{
    return m_stations.value(client);
}

QList<Station *> Result::stations() const
{
    // The hash has no order, so the keys give it. Each key has a station, because addStation()
    // fills both in the same call.
    QList<Station *> stations;
    for (const QString &key : m_clientKeys)
        stations.append(m_stations.value(key));
    return stations;
}

AccessPoint *Result::accessPoint(const QString &bssid) const
{
    const QList<AccessPoint *> history = m_accessPoints.value(bssid);
    return history.isEmpty() ? nullptr : history.last();
}

AccessPointList Result::accessPoints() const
{
    // last() needs a list that is not empty. That holds for each key here, since addAccessPoint()
    // lists a BSSID in the call that stores its first record.
    AccessPointList latest;
    for (const QString &bssid : m_bssids)
        latest.append(m_accessPoints.value(bssid).last());
    return latest;
}

// Positions count from 0, so cycle n is at n - 1. A length of -1 runs to the end, and one too long
// is cut: of 5 locations, position 3 with length 10 gives the last 2.
LocationList Result::locationsRange(int pos, int length) const
{
    if (pos < 0 || pos >= m_locations.size())
        return {};
    return m_locations.mid(pos, length);
}

// Positions are those of the list, not cycles: a cycle may have several measurements or none.
MeasurementList Result::measurementsRange(int pos, int length) const
{
    if (pos < 0 || pos >= m_measurements.size())
        return {};
    return m_measurements.mid(pos, length);
}

// A location without parent is taken over as it is and must not be deleted by the caller. If it
// had a parent, the list holds a copy, and later edits of the caller's object do not reach this
// result. The order of the calls decides the cycle: the third location added is that of cycle 3.
void Result::addLocation(Location *location)
{
    if (!location)
        return;
    // A location another record holds (or this one already) stays with it: taking
    // it away would leave that record a pointer to nothing.
    if (location->parent())
        location = new Location(*location);
    location->setParent(this);
    m_locations.append(location);
    emit locationsUpdated();
    emit changed();
}

// A measurement whose client has no entry stays in m_measurements but is not filed here, so
// queries that go through the client would miss it.
void Result::indexMeasurement(Measurement *measurement)
{
    if (ClientResult *client = m_clients.value(measurement->primaryClient()))
        client->addMeasurement(measurement);
}

// The second half of adding a measurement, shared by live adding and parse(); the caller has
// already put it in m_measurements.
void Result::adoptMeasurement(Measurement *measurement)
{
    measurement->setParent(this);
    SV_TRACE_DETAIL << objectName() << *measurement;
    indexMeasurement(measurement);
}

void Result::addMeasurement(const Measurement &value)
{
    addMeasurements(MeasurementValues{value});
}

// Stores copies, so the values remain the caller's. The signals follow once the whole batch is in,
// which makes one call with many values cheaper for listeners than many calls of addMeasurement().
// The cycle count does not move until measureEnd().
void Result::addMeasurements(const MeasurementValues &values)
{
    if (values.isEmpty())
        return;
    for (const Measurement &value : values) {
        auto *measurement = new Measurement(value);
        // A measurement takes the place of its cycle: the last location marked.
        if (!m_locations.isEmpty())
            measurement->setLocation(*m_locations.last());
        m_measurements.append(measurement);
        adoptMeasurement(measurement);
    }
    emit measurementsUpdated();
    emit changed();
}

// Keeps a history per BSSID that grows only when something changed. The comparison is with the
// latest record alone: A, A, B, A, all with a visible SSID, is kept as A, B, A, so a return to an
// earlier state is recorded.
void Result::addAccessPoint(const AccessPoint &record)
{
    QList<AccessPoint *> &history = m_accessPoints[record.bssid()];
    if (!history.isEmpty()) {
        const AccessPoint *last = history.last();
        if (record == *last)
            return;
        // A record that only lost its SSID tells nothing new.
        if (record.ssid() == AccessPoint::hiddenSsid && last->ssid() != AccessPoint::hiddenSsid)
            return;
    } else {
        m_bssids.append(record.bssid());
    }
    auto *accessPoint = new AccessPoint(record, this);
    SV_TRACE_DETAIL << objectName() << *accessPoint;
    history.append(accessPoint);
    emit accessPointsUpdated();
    emit changed();
}

// Stations with the same display name are one client, and the latest of them sets its service set
// and host type. The ClientResult stays when the station is replaced, and with it the measurements
// already filed there.
void Result::addStation(Station *station)
{
    if (!station)
        return;
    SV_TRACE_DETAIL << objectName() << *station;
    const QString key = station->displayName();
    ClientResult *client = m_clients.value(key);
    if (!client) {
        client = new ClientResult(key, this);
        m_clients.insert(key, client);
        m_clientKeys.append(key);
    }
    client->setServiceSet(station->ssid());
    client->setHostType(station->profile());
    Station *replaced = m_stations.value(key);
    m_stations.insert(key, station);
    // Adding the stored station again must not delete it. A replaced one goes through
    // deleteLater(), so pointers to it still in use outlast this call.
    if (replaced && replaced != station)
        replaced->deleteLater();
    emit changed();
}

// The renaming comes before the search for duplicates, so "PDA_2" and "Smartphone_2" end up as one
// group. Unlike most changes, this one emits no signal.
void Result::addEcosystemGroup(QString group)
{
    if (group.startsWith(QLatin1String("PDA_")))
        group.replace(QLatin1String("PDA_"), QLatin1String("Smartphone_"));
    if (!group.isEmpty() && !m_ecosystemGroups.contains(group))
        m_ecosystemGroups.append(group);
}

void Result::addEcosystemDevice(const QString &device)
{
    if (!device.isEmpty() && !m_ecosystemDevices.contains(device))
        m_ecosystemDevices.append(device);
}

// Every cycle has its location, and a cycle without any measurement is rare: a
// cycle number beyond both counts is no cycle that was measured. Views, reports and
// layers hold one row for each cycle up to the highest, so it would size them at will.
int Result::cycleLimit() const
{
    // With 3 locations and 2 measurements, cycle 5 is the highest accepted.
    return m_locations.size() + m_measurements.size();
}

QString Result::cycleRefusal(int highest) const
{
    if (highest <= cycleLimit())
        return QString();
    return QStringLiteral(
               "assessment \"%1\" has a measurement of cycle %2, beyond its %3 locations and %4 measurements")
        .arg(m_name)
        .arg(highest)
        .arg(m_locations.size())
        .arg(m_measurements.size());
}

void Result::measureStart(int) {}

// The cycle's location and measurements must be added before this call, since the limit counts
// them. Closing an earlier cycle again does not lower the count: with 4 closed, cycle 2 leaves it
// at 4.
void Result::measureEnd(int cycle)
{
    if (cycle > cycleLimit()) {
        SV_TRACE_WARNING << objectName() << "cycle" << cycle << "beyond" << m_locations.size() << "locations and"
                         << m_measurements.size() << "measurements not closed";
        return;
    }
    m_cycleCount = qMax(m_cycleCount, cycle);
    emit measured(cycle);
    emit changed();
}

void Result::surveyEnd() {}

void Result::removeLastMeasurement()
{
    // With no cycle closed this asks for cycle 0, which removeMeasurement() ignores.
    removeMeasurement(m_cycleCount);
}

void Result::removeMeasurement(int cycle)
{
    // Only a closed cycle can go; the cycles after it move down by one.
    if (cycle < 1 || cycle > m_cycleCount)
        return;
    // With 3 cycles closed, removing cycle 2 takes the location at index 1, the measurements of
    // cycle 3 become those of cycle 2, and the count falls to 2. Locations need no renumbering, as
    // their index is their number.
    if (cycle <= m_locations.size())
        m_locations.takeAt(cycle - 1)->deleteLater();

    MeasurementList removed;
    MeasurementList kept;
    for (Measurement *measurement : qAsConst(m_measurements)) {
        if (measurement->cycle() == cycle) {
            removed.append(measurement);
            continue;
        }
        if (measurement->cycle() > cycle)
            measurement->setCycle(measurement->cycle() - 1);
        kept.append(measurement);
    }
    m_measurements = kept;
    for (Measurement *measurement : qAsConst(removed)) {
        // The client's entry holds the same pointer and has to drop it before the measurement is
        // deleted.
        if (ClientResult *client = m_clients.value(measurement->primaryClient()))
            client->removeMeasurement(measurement);
        measurement->setParent(nullptr);
        measurement->deleteLater();
    }
    --m_cycleCount;
    emit locationsUpdated();
    emit measurementsUpdated();
    emit changed();
}

QString Result::saveRefusal() const
{
    // In the order of the file.
    QStringList refusals{assessmentNameRefusal(m_name), configRefusal(*m_config)};
    for (const Station *station : stations())
        refusals << stationRefusal(*station);
    for (const QString &bssid : m_bssids) {
        for (const AccessPoint *accessPoint : m_accessPoints.value(bssid))
            refusals << accessPointRefusal(*accessPoint);
    }
    refusals.removeAll(QString());
    if (!refusals.isEmpty())
        return refusals.first();
    // The reader takes the highest cycle measured as the count of cycles.
    int highest = 0;
    // Taken from the measurements and not from m_cycleCount, because a cycle not yet closed is
    // written to the file too.
    for (const Measurement *measurement : m_measurements)
        highest = qMax(highest, measurement->cycle());
    return cycleRefusal(highest);
}

// The caller has started the assessment's element and ends it. The attributes must precede the
// first child, as the writer can add none afterwards.
void Result::save(QXmlStreamWriter &writer) const
{
    writer.writeAttribute(QStringLiteral("time"), timeText(m_time));
    writer.writeAttribute(QStringLiteral("id"), objectName());
    writer.writeAttribute(QStringLiteral("name"), m_name);
    // parse() does not read this back; it counts the cycles from the measurements.
    writer.writeAttribute(QStringLiteral("cycles"), QString::number(m_cycleCount));

    writer.writeStartElement(QStringLiteral("config"));
    writeDomRecord(writer, [&](QDomElement &element) { m_config->save(element); });
    writer.writeEndElement();

    writeStreamList(writer, QStringLiteral("locations"), QStringLiteral("location"), m_locations,
                    [&](Location *location) { location->save(writer); });
    writeStreamList(writer, QStringLiteral("measurements"), QStringLiteral("measurement"), m_measurements,
                    [&](Measurement *measurement) { measurement->save(writer); });
    writeStreamList(writer, QStringLiteral("stations"), QStringLiteral("station"), stations(), [&](Station *station) {
        writeDomRecord(writer, [&](QDomElement &element) { station->save(element); });
    });
    // Oldest record first within each BSSID, so that parse(), adding them one by one, rebuilds the
    // histories in the same order.
    QList<AccessPoint *> histories;
    for (const QString &bssid : m_bssids)
        histories += m_accessPoints.value(bssid);
    writeStreamList(writer, QStringLiteral("aps"), QStringLiteral("access_point"), histories,
                    [&](AccessPoint *accessPoint) {
                        writeDomRecord(writer, [&](QDomElement &element) { accessPoint->save(element); });
                    });
    writeValueList(writer, QStringLiteral("ecosystemgroups"), QStringLiteral("ecosystemgroup"), m_ecosystemGroups);
    writeValueList(writer, QStringLiteral("ecosystemdevices"), QStringLiteral("ecosystemdevice"), m_ecosystemDevices);
}

void Result::parse(QXmlStreamReader &reader, const QString &version)
{
    setObjectName(streamAttribute(reader, QLatin1String("id"), objectName()));
    resultNames.skipPast(objectName());
    m_name = streamAttribute(reader, QLatin1String("name"), m_name);
    refuseRead(reader, assessmentNameRefusal(m_name));
    if (reader.hasError())
        return;
    emit changed();
    // A file without a time falls back to the name, which by default is the time as text. Under
    // any other name the time becomes invalid.
    m_time = parseTime(streamAttribute(reader, QLatin1String("time"), m_name));

    // The lists are taken in document order, each kind from its first list only, and
    // then applied in the order the records depend on each other.
    QSet<QString> listsRead;
    QList<Station *> stations;
    QList<AccessPoint> accessPoints;
    LocationList locations;
    MeasurementList measurements;
    QStringList groups;
    QStringList ecosystemDevices;
    bool ecosystemDevicesRead = false;
    forEachChildElement(reader, [&] {
        const QString tag = reader.qualifiedName().toString();
        if (listsRead.contains(tag))
            return false;
        listsRead.insert(tag);
        if (tag == QLatin1String("config")) {
            readDomRecord(reader, [&](QDomElement &item) {
                m_config->parse(item, version);
                refuseRead(reader, configRefusal(*m_config));
            });
        } else if (tag == QLatin1String("stations")) {
            forEachStreamItem(reader, [&] {
                readDomRecord(reader, [&](const QDomElement &item) {
                    auto *station = new Station;
                    station->parse(item, version);
                    // Listed before the check, so that a refused station still reaches
                    // addStation() below and gets an owner.
                    stations.append(station);
                    refuseRead(reader, stationRefusal(*station));
                });
            });
        } else if (tag == QLatin1String("aps")) {
            forEachStreamItem(reader, [&] {
                readDomRecord(reader, [&](const QDomElement &item) {
                    AccessPoint accessPoint;
                    accessPoint.parse(item, version);
                    accessPoints.append(accessPoint);
                    refuseRead(reader, accessPointRefusal(accessPoint));
                });
            });
        } else if (tag == QLatin1String("locations")) {
            forEachStreamItem(reader, [&] {
                auto *location = new Location;
                location->parse(reader, version);
                locations.append(location);
            });
        } else if (tag == QLatin1String("measurements")) {
            forEachStreamItem(reader, [&] {
                measurements.append(Measurement::read(reader, version));
            });
        } else if (tag == QLatin1String("ecosystemgroups")) {
            groups = readValueList(reader);
        } else if (tag == QLatin1String("ecosystemdevices")) {
            ecosystemDevicesRead = true;
            ecosystemDevices = readValueList(reader);
        } else {
            return false;
        }
        return true;
    });

    // This also runs after a reading error, which gives every record already read its owner; the
    // caller learns of the error from the reader. Stations go first because adoptMeasurement()
    // needs their client entries.
    for (Station *station : qAsConst(stations))
        addStation(station);
    for (const AccessPoint &accessPoint : qAsConst(accessPoints))
        addAccessPoint(accessPoint);

    // Appended directly and not through addLocation(), so that a long list emits its signal once.
    for (Location *location : qAsConst(locations)) {
        location->setParent(this);
        SV_TRACE_DETAIL << objectName() << *location;
        m_locations.append(location);
    }
    if (!locations.isEmpty())
        emit locationsUpdated();

    m_cycleCount = 0;
    // Into a result that holds none yet the list read is taken over, not copied.
    const int firstRead = m_measurements.size();
    m_measurements += measurements;
    // Lets go of the shared list data, which the next change of m_measurements would otherwise
    // have to copy.
    measurements.clear();
    for (int i = firstRead; i < m_measurements.size(); ++i) {
        Measurement *measurement = m_measurements.at(i);
        m_cycleCount = qMax(m_cycleCount, measurement->cycle());
        adoptMeasurement(measurement);
    }
    if (m_measurements.size() > firstRead)
        emit measurementsUpdated();
    // Possible only now, with locations and measurements in place, since the limit counts both. On
    // refusal the count goes back to 0, so that nothing is sized by the refused number.
    const QString beyond = cycleRefusal(m_cycleCount);
    if (!beyond.isEmpty()) {
        reader.raiseError(beyond);
        m_cycleCount = 0;
        return;
    }

    for (const QString &group : qAsConst(groups))
        addEcosystemGroup(group);
    // A file without the list gets this one device; a file whose list is empty keeps none.
    if (!ecosystemDevicesRead)
        addEcosystemDevice(QStringLiteral("Ecosystem device"));
    for (const QString &device : qAsConst(ecosystemDevices))
        addEcosystemDevice(device);
}

#include "moc_result.cpp"

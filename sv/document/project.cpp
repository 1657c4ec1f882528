/*
 * Holds a project's sites, configurations and device records as QObject children and moves them to
 * and from the project file. The child lists are the only record of what belongs to the project:
 * the create functions add to them, and saving, counting and lookup read them back. Reading goes
 * through the same create functions as a new project, so every record is parented, connected and
 * announced in one way. A non-empty file name marks the project as in use, which create() and
 * open() both refuse. Saving runs the refusal checks that reading applies to configurations and
 * device records.
 */
#include "project.h"

#include "base/xmlstream.h"
#include "base/trace.h"
#include "area.h"
#include "config.h"
#include "devicerecord.h"
#include "measurement.h"
#include "memoryprefaulter.h"
#include "projectfile.h"
#include "recordlimits.h"
#include "site.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QSettings>

#include <algorithm>

static int traceLevel = 1;

const QString Project::newProjectName = QStringLiteral("New Project");
const QString Project::fileVersion = QStringLiteral("1.2");

// Written by the destructor and read by create(), so the address passes from one project to the
// next through QSettings.
static const QString fixedAgentAddressKey = QStringLiteral("Project/fixedAgent/address");

// A static inside the function is built on first use, so a maker can be installed at any point of
// start-up, whatever order other statics are built in. It is shared by all projects.
static Project::DeviceMaker &deviceMaker()
{
    static Project::DeviceMaker maker = [](QObject *parent) { return new DeviceRecord(parent); };
    return maker;
}

// Affects records created from now on; existing ones stay as they are. The maker has to hold a
// callable, since createDevice() calls it without testing it.
void Project::setDeviceMaker(DeviceMaker maker)
{
    deviceMaker() = std::move(maker);
}

// Devices and configurations each get a parent object of their own, while sites hang directly on
// the project. All of them are freed with the project through QObject ownership.
Project::Project(QObject *parent)
    : QObject(parent), m_deviceRoot(new QObject(this)), m_configRoot(new QObject(this))
{
    setObjectName(QStringLiteral("project"));
    m_deviceRoot->setObjectName(QStringLiteral("deviceRoot"));
    m_configRoot->setObjectName(QStringLiteral("configRoot"));
}

Project::~Project()
{
    // The records still exist here: QObject deletes children in its own destructor, which runs
    // after this body. Without a stationary device the stored address is left as it was.
    const DeviceRecordList stationary = stationaryDevices();
    if (!stationary.isEmpty())
        QSettings().setValue(fixedAgentAddressKey, stationary.first()->address());
}

SiteList Project::sites() const
{
    // Direct children only, so nothing nested deeper is picked up; the two root objects are also
    // direct children, but the type filter drops them.
    return findChildren<Site *>(QString(), Qt::FindDirectChildrenOnly);
}

ConfigList Project::configs() const
{
    return m_configRoot->findChildren<Config *>(QString(), Qt::FindDirectChildrenOnly);
}

DeviceRecordList Project::devices() const
{
    return m_deviceRoot->findChildren<DeviceRecord *>(QString(), Qt::FindDirectChildrenOnly);
}

DeviceRecordList Project::stationaryDevices() const
{
    DeviceRecordList stationary;
    for (DeviceRecord *device : devices()) {
        if (device->role() == DeviceRecord::Stationary)
            stationary.append(device);
    }
    return stationary;
}

Config *Project::firstConfig() const
{
    const ConfigList all = configs();
    return all.isEmpty() ? nullptr : all.first();
}

void Project::markUnsaved()
{
    m_unsaved = true;
}

Site *Project::createSite()
{
    // Named and connected before siteAdded goes out, so a receiver finds a site that already
    // reports its changes. While a file is read, the signal comes before the site's contents have
    // been parsed.
    auto *site = new Site(this);
    connect(site, &Site::changed, this, &Project::markUnsaved);
    site->setObjectName(m_siteNames.take());
    emit siteAdded(site);
    return site;
}

Config *Project::createConfig()
{
    auto *config = new Config(m_configRoot);
    connect(config, &Config::changed, this, &Project::markUnsaved);
    config->setObjectName(m_configNames.take());
    // The alias starts out equal to the generated name, until parsing or the user sets another.
    config->setAlias(config->objectName());
    emit configAdded(config);
    return config;
}

DeviceRecord *Project::createDevice()
{
    // The maker must give the record the parent it is passed: devices() finds records through
    // m_deviceRoot, and destroyDevice() ignores those with another parent. Unlike sites and
    // configurations, a record gets no name here.
    DeviceRecord *device = deviceMaker()(m_deviceRoot);
    connect(device, &DeviceRecord::changed, this, &Project::markUnsaved);
    emit deviceAdded(device);
    return device;
}

// Out of the list at once, so that a save before the deletion leaves it out.
void Project::destroyDevice(DeviceRecord *device)
{
    // Also makes a second call for the same record harmless, as its parent is null after the
    // first.
    if (!device || device->parent() != m_deviceRoot)
        return;
    device->setParent(nullptr);
    // Deferred to the event loop, so a record may be destroyed from a slot that one of its own
    // signals called. With no parent left, this is what frees it.
    device->deleteLater();
    markUnsaved();
}

bool Project::create()
{
    if (!m_fileName.isEmpty()) {
        SV_TRACE_DEBUG << "create not allowed, project is not null";
        return false;
    }
    // From here on isNull() is false, so a second create() or an open() is refused.
    m_fileName = newProjectName;
    createSite()->createArea();
    createConfig()->createDefaultSlas();

    DeviceRecord *agent = createDevice();
    agent->setAlias(QStringLiteral("Mobile Agent"));
    agent->setRole(DeviceRecord::Survey);
    agent->setAddress(QStringLiteral("127.0.0.1"));
    agent->setService(QStringLiteral("18100"));
    agent->setProfile(QStringLiteral("Laptop"));

    DeviceRecord *server = createDevice();
    server->setAlias(QStringLiteral("Server"));
    server->setRole(DeviceRecord::Stationary);
    server->setProfile(QStringLiteral("Server"));
    server->setAddress(QSettings().value(fixedAgentAddressKey, QStringLiteral("192.168.1.2")).toString());
    server->setService(QStringLiteral("18100"));

    // The setters above may have set the flag through changed(); a project just created counts as
    // having nothing to save.
    m_unsaved = false;
    return true;
}

bool Project::save()
{
    return save(QString());
}

bool Project::save(const QString &fileName)
{
    // An empty name means saving under the current one; another name becomes the current one once
    // the write has succeeded.
    const QString target = fileName.isEmpty() ? m_fileName : fileName;
    if (target.isEmpty()) {
        SV_TRACE_DEBUG << "nothing to save, project is null";
        return false;
    }
    if (!write(target))
        return false;
    m_fileName = target;
    m_new = false;
    m_unsaved = false;
    return true;
}

void Project::autosave(const QString &fileName)
{
    // The result is dropped: a failure shows only in the trace and in errorString().
    write(fileName);
}

bool Project::open(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    if (!m_fileName.isEmpty()) {
        SV_TRACE_DEBUG << "open not allowed, project is not null";
        return false;
    }
    m_fileName = fileName;
    if (!read(fileName))
        return false;
    m_new = false;
    m_unsaved = false;
    return true;
}

bool Project::openAutosave(const QString &fileName)
{
    return read(fileName);
}

void Project::writeDocument(QXmlStreamWriter &writer) const
{
    writer.writeStartElement(QStringLiteral("project"));
    // Switched on after the root element is begun, so that no line break is put in front of it.
    writer.setAutoFormatting(true);
    writer.writeAttribute(QStringLiteral("id"), objectName());
    writer.writeAttribute(QStringLiteral("version"), fileVersion);
    writer.writeAttribute(QStringLiteral("build"), QCoreApplication::applicationVersion());

    writeStreamList(writer, QStringLiteral("sites"), QStringLiteral("site"), sites(),
                    [&](Site *site) { site->save(writer); });
    writeStreamList(writer, QStringLiteral("configs"), QStringLiteral("config"), configs(), [&](Config *config) {
        writeDomRecord(writer, [&](QDomElement &element) { config->save(element); });
    });
    writeStreamList(writer, QStringLiteral("devices"), QStringLiteral("device"), devices(),
                    [&](DeviceRecord *device) {
                        writeDomRecord(writer, [&](QDomElement &element) {
                            device->save(element);
                            // The link is stored as the other record's object name, which
                            // readDocument() turns back into a pointer. Without an associated
                            // device the attribute is left out.
                            if (DeviceRecord *associated = device->associatedDevice())
                                element.setAttribute(QStringLiteral("assoc"), associated->objectName());
                        });
                    });
    writer.writeEndElement();
}

// In the order of the file: sites, configurations, devices.
QString Project::saveRefusal() const
{
    for (const Site *site : sites()) {
        for (const Area *area : site->areas()) {
            const QString why = area->saveRefusal();
            if (!why.isEmpty())
                return why;
        }
    }
    for (const Config *config : configs()) {
        const QString why = configRefusal(*config);
        if (!why.isEmpty())
            return why;
    }
    QHash<DeviceRecord::Role, int> recordsOfRole;
    for (const DeviceRecord *device : devices()) {
        QString why = deviceRecordRefusal(*device);
        // A new role starts at 0 and is counted up before the check, so the record itself is
        // included: three records of one role are checked with 1, 2 and 3.
        if (why.isEmpty())
            why = deviceCountRefusal(device->role(), ++recordsOfRole[device->role()]);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

bool Project::write(const QString &fileName)
{
    // Refused before the file is touched: what is written must read back.
    m_error = saveRefusal();
    if (!m_error.isEmpty()) {
        SV_TRACE_WARNING << "could not write" << fileName << ":" << m_error;
        return false;
    }
    if (writeProjectFile(fileName, [this](QXmlStreamWriter &writer) { writeDocument(writer); }, &m_error))
        return true;
    SV_TRACE_WARNING << "could not write" << fileName << ":" << m_error;
    return false;
}

bool Project::read(const QString &fileName)
{
    // The records read take fresh memory, prepared on another thread meanwhile: each
    // measurement about 170 bytes of heap beside itself, where measurements make up
    // most of a file 0.6 bytes of heap a byte of it.
    const std::size_t recordsBefore = Measurement::recordsInUse();
    // Size / 8 * 5 is 0.625 bytes per byte of file: 8,000,000 bytes give 5,000,000. The second
    // argument reports what has been used so far: with 1,000 measurements before and 1,500 now,
    // 500 * 170 = 85,000 bytes. The max() keeps the unsigned subtraction from wrapping round to a
    // huge number when measurements are freed meanwhile. The object has to live until the reading
    // below is over.
    const MemoryPrefaulter prefaulter(
        std::size_t(QFileInfo(fileName).size()) / 8 * 5,
        [recordsBefore] { return (std::max(Measurement::recordsInUse(), recordsBefore) - recordsBefore) * 170; },
        &Measurement::prepareRoom);
    const auto progressed = [this](qint64 done, qint64 total) { emit readProgressed(done, total); };
    if (readProjectFile(fileName, [this](QXmlStreamReader &reader) { readDocument(reader); }, &m_error, progressed))
        return true;
    SV_TRACE_WARNING << "could not read" << fileName << ":" << m_error;
    return false;
}

void Project::readDocument(QXmlStreamReader &reader)
{
    // A file without an id leaves the project's present name in place.
    setObjectName(streamAttribute(reader, QLatin1String("id"), objectName()));
    const QString version = streamAttribute(reader, QLatin1String("version"));

    // Only the first list of each kind counts, wherever it stands.
    bool sitesRead = false;
    bool configsRead = false;
    bool devicesRead = false;
    // Kept as names until all devices are read, because a record may refer to one that stands
    // later in the file.
    QList<QPair<DeviceRecord *, QString>> associations;
    QHash<DeviceRecord::Role, int> recordsOfRole;
    forEachChildElement(reader, [&] {
        const QStringRef tag = reader.qualifiedName();
        if (tag == QLatin1String("sites") && !sitesRead) {
            sitesRead = true;
            forEachStreamItem(reader, [&] {
                Site *site = createSite();
                site->parse(reader, version);
                // Tells the counter which name the file gave, so that sites created later are
                // numbered beyond it.
                m_siteNames.skipPast(site->objectName());
            });
            return true;
        }
        if (tag == QLatin1String("configs") && !configsRead) {
            configsRead = true;
            forEachStreamItem(reader, [&] {
                readDomRecord(reader, [&](QDomElement &item) {
                    Config *config = createConfig();
                    config->parse(item, version);
                    m_configNames.skipPast(config->objectName());
                    // Checked after parsing, since the check looks at the finished configuration;
                    // a refusal ends up as an error of the reader.
                    refuseRead(reader, configRefusal(*config));
                });
            });
            return true;
        }
        if (tag == QLatin1String("devices") && !devicesRead) {
            devicesRead = true;
            forEachStreamItem(reader, [&] {
                readDomRecord(reader, [&](const QDomElement &item) {
                    DeviceRecord *device = createDevice();
                    device->parse(item, version);
                    refuseRead(reader, deviceRecordRefusal(*device));
                    // Counted the same way as in saveRefusal(), so that both sides reach a limit
                    // at the same record.
                    refuseRead(reader, deviceCountRefusal(device->role(), ++recordsOfRole[device->role()]));
                    const QString assoc = item.attribute(QStringLiteral("assoc"));
                    if (!assoc.isEmpty())
                        associations.append({device, assoc});
                });
            });
            return true;
        }
        // Unknown elements and repeated lists come here and are reported as not handled.
        return false;
    });
    // After an error the device list may be incomplete, so no associations are made;
    // readProjectFile() reports the error.
    if (reader.hasError())
        return;

    // The last record of a name is the one an association ends on.
    QHash<QString, DeviceRecord *> byName;
    for (DeviceRecord *device : devices())
        byName.insert(device->objectName(), device);
    for (const auto &association : qAsConst(associations)) {
        // A name that no record carries gives a null pointer, and the association is dropped
        // without failing the read.
        if (DeviceRecord *device = byName.value(association.second))
            association.first->setAssociatedDevice(device);
    }
}

#include "moc_project.cpp"

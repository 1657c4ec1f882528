#include "project.h"

#include "base/domlist.h"
#include "base/trace.h"
#include "config.h"
#include "devicerecord.h"
#include "projectfile.h"
#include "site.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QPair>
#include <QSettings>

static int traceLevel = 1;

const QString Project::newProjectName = QStringLiteral("New Project");
const QString Project::fileVersion = QStringLiteral("1.2");

static const QString fixedAgentAddressKey = QStringLiteral("Project/fixedAgent/address");

static Project::DeviceMaker &deviceMaker()
{
    static Project::DeviceMaker maker = [](QObject *parent) { return new DeviceRecord(parent); };
    return maker;
}

void Project::setDeviceMaker(DeviceMaker maker)
{
    deviceMaker() = std::move(maker);
}

Project::Project(QObject *parent)
    : QObject(parent), m_deviceRoot(new QObject(this)), m_configRoot(new QObject(this))
{
    setObjectName(QStringLiteral("project"));
    m_deviceRoot->setObjectName(QStringLiteral("deviceRoot"));
    m_configRoot->setObjectName(QStringLiteral("configRoot"));
}

Project::~Project()
{
    const DeviceRecordList stationary = stationaryDevices();
    if (!stationary.isEmpty())
        QSettings().setValue(fixedAgentAddressKey, stationary.first()->address());
}

SiteList Project::sites() const
{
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
    config->setAlias(config->objectName());
    emit configAdded(config);
    return config;
}

DeviceRecord *Project::createDevice()
{
    DeviceRecord *device = deviceMaker()(m_deviceRoot);
    connect(device, &DeviceRecord::changed, this, &Project::markUnsaved);
    emit deviceAdded(device);
    return device;
}

void Project::destroyDevice(DeviceRecord *device)
{
    if (device)
        device->deleteLater();
}

bool Project::create()
{
    if (!m_fileName.isEmpty()) {
        SV_TRACE_DEBUG << "create not allowed, project is not null";
        return false;
    }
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

    m_unsaved = false;
    return true;
}

bool Project::save()
{
    return save(QString());
}

bool Project::save(const QString &fileName)
{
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

QDomDocument Project::document() const
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("project"));
    document.appendChild(root);
    root.setAttribute(QStringLiteral("id"), objectName());
    root.setAttribute(QStringLiteral("version"), fileVersion);
    root.setAttribute(QStringLiteral("build"), QCoreApplication::applicationVersion());

    appendListElement(root, QStringLiteral("sites"), QStringLiteral("site"), sites());
    appendListElement(root, QStringLiteral("configs"), QStringLiteral("config"), configs());

    appendListElement(root, QStringLiteral("devices"), QStringLiteral("device"), devices(),
                      [](QDomElement &item, DeviceRecord *device) {
                          device->save(item);
                          if (DeviceRecord *associated = device->associatedDevice())
                              item.setAttribute(QStringLiteral("assoc"), associated->objectName());
                      });
    return document;
}

bool Project::write(const QString &fileName)
{
    if (writeProjectFile(fileName, document(), &m_error))
        return true;
    SV_TRACE_WARNING << "could not write" << fileName << ":" << m_error;
    return false;
}

bool Project::read(const QString &fileName)
{
    QDomDocument document;
    if (!readProjectFile(fileName, &document, &m_error)) {
        SV_TRACE_WARNING << "could not read" << fileName << ":" << m_error;
        return false;
    }
    const QDomElement root = document.firstChildElement(QStringLiteral("project"));
    if (root.isNull()) {
        m_error = QStringLiteral("no project element");
        SV_TRACE_WARNING << "could not read" << fileName << ":" << m_error;
        return false;
    }
    readDocument(root);
    return true;
}

void Project::readDocument(const QDomElement &root)
{
    setObjectName(root.attribute(QStringLiteral("id"), objectName()));
    const QString version = root.attribute(QStringLiteral("version"));

    forEachListItem(root, QStringLiteral("sites"), [&](const QDomElement &item) {
        Site *site = createSite();
        site->parse(item, version);
        m_siteNames.skipPast(site->objectName());
    });
    forEachListItem(root, QStringLiteral("configs"), [&](QDomElement item) {
        Config *config = createConfig();
        config->parse(item, version);
        m_configNames.skipPast(config->objectName());
    });
    QList<QPair<DeviceRecord *, QString>> associations;
    forEachListItem(root, QStringLiteral("devices"), [&](const QDomElement &item) {
        DeviceRecord *device = createDevice();
        device->parse(item, version);
        const QString assoc = item.attribute(QStringLiteral("assoc"));
        if (!assoc.isEmpty())
            associations.append({device, assoc});
    });

    const DeviceRecordList all = devices();
    for (const auto &association : qAsConst(associations)) {
        for (DeviceRecord *device : all) {
            if (device->objectName() == association.second)
                association.first->setAssociatedDevice(device);
        }
    }
}

#include "moc_project.cpp"

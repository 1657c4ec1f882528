#pragma once

#include "base/namecounter.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class Config;
class DeviceRecord;
class Site;
class QXmlStreamReader;
class QXmlStreamWriter;

using SiteList = QList<Site *>;
using ConfigList = QList<Config *>;
using DeviceRecordList = QList<DeviceRecord *>;

// The engineer's document: sites with their areas and assessments, assessment
// configurations and device records, with the project file they live in.
class Project : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isNull READ isNull)
    Q_PROPERTY(QString fileName READ fileName)
    Q_PROPERTY(SiteList sites READ sites)
    Q_PROPERTY(ConfigList configs READ configs)
    Q_PROPERTY(DeviceRecordList devices READ devices)

public:
    // The name of a project that has not been saved yet.
    static const QString newProjectName;
    // The format version written into the file.
    static const QString fileVersion;

    // What createDevice() makes: a plain record unless the program installs the
    // maker of its live device proxies.
    using DeviceMaker = std::function<DeviceRecord *(QObject *parent)>;
    static void setDeviceMaker(DeviceMaker maker);

    explicit Project(QObject *parent = nullptr);
    // Remembers the first stationary device's address for the next new project.
    ~Project() override;

    bool isNull() const { return m_fileName.isEmpty(); }
    QString fileName() const { return m_fileName; }
    // True until the project has been saved or opened.
    bool isNew() const { return m_new; }
    SiteList sites() const;
    ConfigList configs() const;
    DeviceRecordList devices() const;
    DeviceRecordList stationaryDevices() const;
    Config *firstConfig() const;
    // Why the last save, open or read failed.
    QString errorString() const { return m_error; }

signals:
    // How far the reading of the project file has come (see readProjectFile).
    void readProgressed(qint64 done, qint64 total);
    void siteAdded(Site *site);
    void configAdded(Config *config);
    void deviceAdded(DeviceRecord *device);

public slots:
    // Fills an empty project with one site and area, "config1" with the default
    // SLAs, and the "Mobile Agent" and "Server" device records.
    bool create();
    bool isUnsaved() const { return m_unsaved; }
    // Writes the file atomically; on failure the file name and flags stay as they were.
    bool save(const QString &fileName);
    bool save();
    bool open(const QString &fileName);
    // Writes a copy; the file name and flags stay as they are.
    void autosave(const QString &fileName);
    // Reads a copy written by autosave(); the file name and flags stay as they are.
    bool openAutosave(const QString &fileName);
    Site *createSite();
    Config *createConfig();
    DeviceRecord *createDevice();
    // Takes the record out of the project at once and deletes it later.
    void destroyDevice(DeviceRecord *device);

private slots:
    void markUnsaved();

private:
    // Why the project cannot be saved: it holds what reading the file would refuse.
    QString saveRefusal() const;
    void writeDocument(QXmlStreamWriter &writer) const;
    bool write(const QString &fileName);
    bool read(const QString &fileName);
    void readDocument(QXmlStreamReader &reader);

    QString m_fileName;
    bool m_new = true;
    bool m_unsaved = false;
    QString m_error;
    NameCounter m_siteNames{QStringLiteral("site")};
    NameCounter m_configNames{QStringLiteral("config")};
    QObject *m_deviceRoot;
    QObject *m_configRoot;
};

#pragma once

#include "agentproto/endptarxentry.h"

#include <QObject>
#include <QPointer>
#include <QString>

class Repository;

// The GUI thread's proxy of the worker thread's Repository, the client of the
// reservation & relay server. It points the Repository at a server, starts and stops
// its endpoint list and keeps the last list received. One request at a time: while
// one is pending, attach, detach and both setters are refused.
class RepoBridge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString address READ address WRITE setAddress)
    Q_PROPERTY(QString service READ service WRITE setService)

public:
    // Joins the bridge to `repository`, which lives in the worker thread.
    explicit RepoBridge(Repository *repository, QObject *parent = nullptr);
    ~RepoBridge() override;

    QString address() const { return m_address; }
    QString service() const { return m_service; }
    bool isPending() const { return m_pending; }
    EndptArxEntryHash hash() const { return m_hash; }

    void setAddress(const QString &address);
    void setService(const QString &service);

signals:
    void updated(EndptArxEntryHash hash);
    void detached();
    void error(QString errorString);
    void changed();
    void createFixedDeviceFromEndpt(EndptArxEntryValues list);
    void createMobileDeviceFromEndpt(EndptArxEntryValues list);
    void createEcosystemDeviceFromEndpt(EndptArxEntryValues list);

    // Towards the Repository: the service first, the address second.
    void z_attach(QString serverUdpPort, QString serverAddr);
    void z_detach();

public slots:
    void attach(const QString &serverPort, const QString &serverAddr);
    void detach();
    void onCreateFixedDeviceFromEndpt(EndptArxEntryValues list);
    void onCreateMobileDeviceFromEndpt(EndptArxEntryValues list);
    void onCreateEcosystemDeviceFromEndpt(EndptArxEntryValues list);

private slots:
    void z_updated(EndptArxEntryHash hash);
    void z_detached();
    void z_error(QString errorString);

private:
    // Stores the address or service unless it is unchanged or a request is pending.
    void setServerField(QString *field, const QString &value, const char *setText,
                        const char *refusedText);

    QString m_name;
    QString m_address = QStringLiteral("127.0.0.1");
    QString m_service = QStringLiteral("18100");
    bool m_pending = false;
    QPointer<Repository> m_repository;
    EndptArxEntryHash m_hash;
};

#pragma once

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class EcosystemDetail;
class EcosystemType;
class MetricConfig;
class Network;
class SignalSla;
class TrafficSla;

// One assessment configuration: the texts that describe the assessment in the
// report, the reservation & relay server address, and as children the traffic
// SLAs, the RF signal SLA, the target networks and the ecosystem types.
//
// changed() comes from every edit: a text that differs, a child created, adopted or
// removed, and any change of a child (traffic SLA, signal SLA, network, ecosystem
// type and its rows); parse() and copy() announce themselves once, at the end.
class Config : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString alias READ alias)
    Q_PROPERTY(QString siteLocation READ siteLocation WRITE setSiteLocation)
    Q_PROPERTY(QString testedBy READ testedBy WRITE setTestedBy)
    Q_PROPERTY(QString testDescription READ testDescription WRITE setTestDescription)

public:
    explicit Config(QObject *parent = nullptr);

    QString alias() const { return m_alias; }
    QString siteLocation() const { return m_siteLocation; }
    QString testedBy() const { return m_testedBy; }
    QString testDescription() const { return m_testDescription; }
    QString repositoryServerAddrPort() const { return m_repositoryServerAddrPort; }

    // Each emits changed() when the text differs; an equal text changes nothing.
    void setAlias(const QString &alias);
    void setSiteLocation(const QString &text);
    void setTestedBy(const QString &text);
    void setTestDescription(const QString &text);
    void setRepositoryServerAddrPort(const QString &addrPort);

    // Traffic SLAs, in creation order.
    QList<TrafficSla *> trafficSlas() const;
    QList<TrafficSla *> trafficSlasForHostType(const QString &hostType) const;
    TrafficSla *trafficSla(const QString &hostType, const QString &protocol,
                           const QString &direction, const QString &application) const;
    // The built-in host types, then those of the traffic SLAs not yet listed.
    QStringList hostTypes() const;
    // True while no traffic SLA has been changed from its built-in default.
    bool trafficSlasAreDefault() const;
    // A new traffic SLA child: a copy of `source`, or a fresh one.
    TrafficSla *createTrafficSla(TrafficSla *source = nullptr);
    // Deletes the SLA at once when it is one of this configuration's.
    void removeTrafficSla(TrafficSla *sla);
    // Deletes the current traffic SLAs that are not in the list and adopts the
    // listed ones, in list order; the same list in the same order changes nothing.
    void setTrafficSlas(const QList<TrafficSla *> &slas);

    SignalSla *signalSla() const;
    SignalSla *createSignalSla(SignalSla *source = nullptr);
    // Deletes the current signal SLA, unless it is the given one, and adopts it.
    void setSignalSla(SignalSla *sla);

    QList<Network *> networks() const;
    QStringList networkNames() const;
    Network *network(const QString &name) const;
    Network *createNetwork(Network *source = nullptr);
    // True when an ecosystem row names the network.
    bool networkInUse(Network *network) const;
    // Refuses (false) a network in use; otherwise deletes it when it is one of
    // this configuration's, and returns true.
    bool removeNetwork(Network *network);

    QList<EcosystemType *> ecosystemTypes() const;
    EcosystemType *createEcosystemType(const QString &name);
    // The rows of the first ecosystem type of that name.
    QList<EcosystemDetail *> ecosystemDetails(const QString &name) const;
    // Replaces the ecosystem types by copies of the other configuration's.
    void copyEcosystems(Config *other);

    // The grading settings of a connected-client count; the tag "grouping" names
    // the client group.
    MetricConfig ecosystemGroupMetricConfig(QHash<QString, QString> tags) const;
    // The grading settings of the four ecosystem rate metrics, from the traffic the
    // ecosystem rows' host types would make.
    MetricConfig ecosystemRateMetricConfig(const QString &metric) const;

    // Takes the other's texts, traffic SLAs, signal SLA and ecosystem types; the
    // networks stay as they are. Returns this configuration.
    Config *copy(Config *other);
    void save(QDomElement &element);
    void parse(QDomElement &element, const QString &version);

    // The 27 default traffic SLAs, the default signal SLA and default ecosystems.
    void createDefaultSlas();
    // The ecosystem type "Generic" with its five rows, and the network "Open".
    void createDefaultEcosystems();

signals:
    void changed();
    void hostTypeAdded(QString hostType);
    void hostTypeRemoved(QString hostType);

public slots:
    void addHostType(QString hostType);
    void removeHostType(QString hostType);

private:
    void setText(QString &field, const QString &text);
    // Makes the child this configuration's and passes its changes on as changed().
    template <typename T>
    T *adopt(T *child);
    void readElement(QDomElement &element, const QString &version);

    QString m_alias;
    QString m_siteLocation;
    QString m_testedBy;
    QString m_testDescription;
    QString m_repositoryServerAddrPort = QStringLiteral("");
};

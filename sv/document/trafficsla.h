#pragma once

#include <QDomElement>
#include <QObject>
#include <QString>

class MetricConfig;
class SlaFlow;

// What one application's traffic must achieve for one host type. Every value is
// kept as the text that was entered; numbers are read where they are used.
class TrafficSla : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool optional READ optional WRITE setOptional)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(QString hostTemplate READ hostTemplate WRITE setHostTemplate)
    Q_PROPERTY(QString hostType READ hostType WRITE setHostType)
    Q_PROPERTY(QString protocol READ protocol WRITE setProtocol)
    Q_PROPERTY(QString direction READ direction WRITE setDirection)
    Q_PROPERTY(QString application READ application WRITE setApplication)
    Q_PROPERTY(QString codec READ codec WRITE setCodec)
    Q_PROPERTY(QString dscp READ dscp WRITE setDscp)
    Q_PROPERTY(QString packetSize READ packetSize WRITE setPacketSize)
    Q_PROPERTY(QString targetRate READ targetRate WRITE setTargetRate)
    Q_PROPERTY(QString minRate READ minRate WRITE setMinRate)
    Q_PROPERTY(QString targetVideoMlr READ targetVideoMlr WRITE setTargetVideoMlr)
    Q_PROPERTY(QString minVideoMlr READ minVideoMlr WRITE setMinVideoMlr)
    Q_PROPERTY(QString targetVideoDf READ targetVideoDf WRITE setTargetVideoDf)
    Q_PROPERTY(QString minVideoDf READ minVideoDf WRITE setMinVideoDf)
    Q_PROPERTY(QString targetLoss READ targetLoss WRITE setTargetLoss)
    Q_PROPERTY(QString minLoss READ minLoss WRITE setMinLoss)
    Q_PROPERTY(QString targetJitter READ targetJitter WRITE setTargetJitter)
    Q_PROPERTY(QString minJitter READ minJitter WRITE setMinJitter)
    Q_PROPERTY(QString targetMos READ targetMos WRITE setTargetMos)
    Q_PROPERTY(QString minMos READ minMos WRITE setMinMos)

public:
    // The texts, in the order of the properties and of the file's attributes.
    enum Text {
        HostTemplate, HostType, Protocol, Direction, Application, Codec, Dscp, PacketSize,
        TargetRate, MinRate, TargetVideoMlr, MinVideoMlr, TargetVideoDf, MinVideoDf,
        TargetLoss, MinLoss, TargetJitter, MinJitter, TargetMos, MinMos,
        TextCount
    };

    explicit TrafficSla(QObject *parent = nullptr);
    // A copy has no parent and the other's flags and texts.
    TrafficSla(const TrafficSla &other);
    TrafficSla &operator=(const TrafficSla &other);

    // True while the SLA is a built-in default that nobody changed.
    bool isDefault() const { return m_default; }
    // Stores the flag and emits changed() when it differs.
    void setDefault(bool isDefault);

    bool optional() const { return m_optional; }
    bool enabled() const { return m_enabled; }
    QString text(Text which) const { return m_texts[which]; }

    // The setters store a different value, clear the default flag and emit
    // changed(); an equal value changes nothing.
    void setOptional(bool optional);
    void setEnabled(bool enabled);
    void setText(Text which, const QString &value);

    QString hostTemplate() const { return text(HostTemplate); }
    QString hostType() const { return text(HostType); }
    QString protocol() const { return text(Protocol); }
    QString direction() const { return text(Direction); }
    QString application() const { return text(Application); }
    QString codec() const { return text(Codec); }
    QString dscp() const { return text(Dscp); }
    QString packetSize() const { return text(PacketSize); }
    QString targetRate() const { return text(TargetRate); }
    QString minRate() const { return text(MinRate); }
    QString targetVideoMlr() const { return text(TargetVideoMlr); }
    QString minVideoMlr() const { return text(MinVideoMlr); }
    QString targetVideoDf() const { return text(TargetVideoDf); }
    QString minVideoDf() const { return text(MinVideoDf); }
    QString targetLoss() const { return text(TargetLoss); }
    QString minLoss() const { return text(MinLoss); }
    QString targetJitter() const { return text(TargetJitter); }
    QString minJitter() const { return text(MinJitter); }
    QString targetMos() const { return text(TargetMos); }
    QString minMos() const { return text(MinMos); }

    void setHostTemplate(const QString &v) { setText(HostTemplate, v); }
    void setHostType(const QString &v) { setText(HostType, v); }
    void setProtocol(const QString &v) { setText(Protocol, v); }
    void setDirection(const QString &v) { setText(Direction, v); }
    void setApplication(const QString &v) { setText(Application, v); }
    void setCodec(const QString &v) { setText(Codec, v); }
    void setDscp(const QString &v) { setText(Dscp, v); }
    void setPacketSize(const QString &v) { setText(PacketSize, v); }
    void setTargetRate(const QString &v) { setText(TargetRate, v); }
    void setMinRate(const QString &v) { setText(MinRate, v); }
    void setTargetVideoMlr(const QString &v) { setText(TargetVideoMlr, v); }
    void setMinVideoMlr(const QString &v) { setText(MinVideoMlr, v); }
    void setTargetVideoDf(const QString &v) { setText(TargetVideoDf, v); }
    void setMinVideoDf(const QString &v) { setText(MinVideoDf, v); }
    void setTargetLoss(const QString &v) { setText(TargetLoss, v); }
    void setMinLoss(const QString &v) { setText(MinLoss, v); }
    void setTargetJitter(const QString &v) { setText(TargetJitter, v); }
    void setMinJitter(const QString &v) { setText(MinJitter, v); }
    void setTargetMos(const QString &v) { setText(TargetMos, v); }
    void setMinMos(const QString &v) { setText(MinMos, v); }

    // The attribute (and property) name of a text.
    static QString textName(Text which);

    // The grading settings of a traffic metric.
    MetricConfig metricConfig(const QString &metric) const;
    // The test flow of this SLA; with randomPort a data flow's source port is drawn
    // from 32000 to 64000 instead of the fixed 42222 or 45555.
    SlaFlow flowSpec(bool randomPort) const;

signals:
    void changed();

public slots:
    void save(QDomElement &element);
    void parse(QDomElement &element, QString version);

private:
    bool m_default = false;
    bool m_optional = false;
    bool m_enabled = false;
    QString m_texts[TextCount];
};

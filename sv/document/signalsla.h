/*
 * Declares the holder of the RF limits, in pairs of target and minimum for signal, co-channel
 * signal and PHY rate. Editors read and write the texts through properties, listen to changed(),
 * and graders ask metricConfig() for the numbers.
 */
#pragma once

#include <QDomElement>
#include <QObject>
#include <QString>

class MetricConfig;

// The RF signal SLA of a configuration: six texts, stored as entered.
class SignalSla : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString targetRfSignal READ targetRfSignal WRITE setTargetRfSignal)
    Q_PROPERTY(QString minRfSignal READ minRfSignal WRITE setMinRfSignal)
    Q_PROPERTY(QString targetCoChannelSignal READ targetCoChannelSignal WRITE setTargetCoChannelSignal)
    Q_PROPERTY(QString minCoChannelSignal READ minCoChannelSignal WRITE setMinCoChannelSignal)
    Q_PROPERTY(QString targetPhyRate READ targetPhyRate WRITE setTargetPhyRate)
    Q_PROPERTY(QString minPhyRate READ minPhyRate WRITE setMinPhyRate)

public:
    // A new object starts with all six texts empty; the PHY rate defaults come only from parse().
    explicit SignalSla(QObject *parent = nullptr);
    SignalSla(const SignalSla &other);
    SignalSla &operator=(const SignalSla &other);

    QString targetRfSignal() const { return m_targetRfSignal; }
    QString minRfSignal() const { return m_minRfSignal; }
    QString targetCoChannelSignal() const { return m_targetCoChannelSignal; }
    QString minCoChannelSignal() const { return m_minCoChannelSignal; }
    QString targetPhyRate() const { return m_targetPhyRate; }
    QString minPhyRate() const { return m_minPhyRate; }

    // Each setter emits changed() when the text differs; an equal text changes nothing.
    void setTargetRfSignal(const QString &text);
    void setMinRfSignal(const QString &text);
    void setTargetCoChannelSignal(const QString &text);
    void setMinCoChannelSignal(const QString &text);
    void setTargetPhyRate(const QString &text);
    void setMinPhyRate(const QString &text);

    // The grading settings of an RF metric; other names grade from 0 to 100.
    MetricConfig metricConfig(const QString &metric) const;

signals:
    // Carries no detail of which text changed, so a listener has to read the values again.
    void changed();

public slots:
    void save(QDomElement &element);
    // The version is not used: elements of every version are read the same way.
    void parse(QDomElement &element, QString version);

private:
    // The one place where the setters compare, store and signal; field must be a member of this
    // object.
    void assign(QString &field, const QString &text);

    QString m_targetRfSignal;
    QString m_minRfSignal;
    QString m_targetCoChannelSignal;
    QString m_minCoChannelSignal;
    // Both PHY rates are in Mbit/s, while metricConfig() gives them in bit/s.
    QString m_targetPhyRate;
    QString m_minPhyRate;
};

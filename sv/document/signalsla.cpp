/*
 * Keeps the RF limits as texts and turns them into numbers only when metricConfig() is asked for
 * grading settings. The setters and parse() go through assign(), which signals real changes, while
 * copying writes the fields directly and stays silent. save() and parse() use the same attribute
 * names, so a text comes back as it was entered.
 */
#include "signalsla.h"

#include "base/metricnames.h"
#include "metricconfig.h"
#include "slanumbers.h"

SignalSla::SignalSla(QObject *parent) : QObject(parent) {}

// A QObject cannot be copied itself, so the copy starts without a parent or connections and takes
// over only the six texts. Its owner must delete it or give it a parent.
SignalSla::SignalSla(const SignalSla &other) : QObject(nullptr)
{
    *this = other;
}

// Does not emit changed(); parent and connections of this object stay as they are.
SignalSla &SignalSla::operator=(const SignalSla &other)
{
    m_targetRfSignal = other.m_targetRfSignal;
    m_minRfSignal = other.m_minRfSignal;
    m_targetCoChannelSignal = other.m_targetCoChannelSignal;
    m_minCoChannelSignal = other.m_minCoChannelSignal;
    m_targetPhyRate = other.m_targetPhyRate;
    m_minPhyRate = other.m_minPhyRate;
    return *this;
}

void SignalSla::assign(QString &field, const QString &text)
{
    if (field == text)
        return;
    field = text;
    emit changed();
}

void SignalSla::setTargetRfSignal(const QString &text) { assign(m_targetRfSignal, text); }
void SignalSla::setMinRfSignal(const QString &text) { assign(m_minRfSignal, text); }
void SignalSla::setTargetCoChannelSignal(const QString &text) { assign(m_targetCoChannelSignal, text); }
void SignalSla::setMinCoChannelSignal(const QString &text) { assign(m_minCoChannelSignal, text); }
void SignalSla::setTargetPhyRate(const QString &text) { assign(m_targetPhyRate, text); }
void SignalSla::setMinPhyRate(const QString &text) { assign(m_minPhyRate, text); }

MetricConfig SignalSla::metricConfig(const QString &metric) const
{
    if (metric.contains(MetricName::SignalStrength))
        return MetricConfig(slaInteger(m_targetRfSignal), slaInteger(m_minRfSignal), false);
    // Noise and SNR share the co-channel limits. Noise must match the whole name, while the other
    // tests accept a longer name that contains theirs.
    if (metric.contains(MetricName::CoChannelInterference) || metric.contains(MetricName::Snr)
        || metric == MetricName::Noise)
        return MetricConfig(slaInteger(m_targetCoChannelSignal),
                            slaInteger(m_minCoChannelSignal), false);
    if (metric.contains(MetricName::PhyRate)) {
        // Megabits to bits per second, in 64 bits so that rates above 2147 Mbit/s
        // do not wrap.
        const qint64 bitsPerMegabit = 1000000;
        // A target of "54" becomes 54000000 bit/s.
        return MetricConfig(double(slaInteger(m_targetPhyRate) * bitsPerMegabit),
                            double(slaInteger(m_minPhyRate) * bitsPerMegabit), false);
    }
    return MetricConfig();
}

void SignalSla::save(QDomElement &element)
{
    element.setAttribute(QStringLiteral("targetRfSignal"), m_targetRfSignal);
    element.setAttribute(QStringLiteral("minRfSignal"), m_minRfSignal);
    element.setAttribute(QStringLiteral("targetCoChannelSignal"), m_targetCoChannelSignal);
    element.setAttribute(QStringLiteral("minCoChannelSignal"), m_minCoChannelSignal);
    element.setAttribute(QStringLiteral("targetPhyRate"), m_targetPhyRate);
    element.setAttribute(QStringLiteral("minPhyRate"), m_minPhyRate);
}

// Each text that differs emits its own changed(), so one call can emit it up to six times.
void SignalSla::parse(QDomElement &element, QString version)
{
    Q_UNUSED(version)
    setTargetRfSignal(element.attribute(QStringLiteral("targetRfSignal")));
    setMinRfSignal(element.attribute(QStringLiteral("minRfSignal")));
    setTargetCoChannelSignal(element.attribute(QStringLiteral("targetCoChannelSignal")));
    setMinCoChannelSignal(element.attribute(QStringLiteral("minCoChannelSignal")));
    // The defaults apply only when the attribute is absent; one that is present but empty stays
    // empty. The four signal attributes have no default and become empty when absent.
    setTargetPhyRate(element.attribute(QStringLiteral("targetPhyRate"), QStringLiteral("54")));
    setMinPhyRate(element.attribute(QStringLiteral("minPhyRate"), QStringLiteral("11")));
}

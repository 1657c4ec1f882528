/*
 * Makes one Element per cycle, either as a cycle is reported (measured) or by walking through
 * every record again (generate). Both hand the records of one cycle to appendElement(), which
 * settles on a single record and turns it into time, place, grade and text. m_processed counts the
 * records already used and must move together with m_elements, so clear() resets both. The choice
 * depends on the selected network or access point, so a new selection drops all elements and makes
 * them again.
 */
#include "feedbackgenerator.h"

#include "base/metricnames.h"
#include "base/trace.h"
#include "metricconfig.h"
#include "result.h"
#include "slagrade.h"

#include <memory>

static int traceLevel = 1;

namespace {

// These metrics have no say in a cycle's grade. Signal strength is still looked at separately when
// no client has a graded metric.
const QStringList ungradedMetrics{
    MetricName::PhyRate, MetricName::Noise, MetricName::CoChannelInterference,
    MetricName::CurrentCoChannelInterference, MetricName::SignalStrength, MetricName::UsedBssid,
    MetricName::VideoJitter, MetricName::VideoPacketLoss, MetricName::UpstreamVoicePacketLoss,
    MetricName::DownstreamVoicePacketLoss};

bool isGraded(const QString &metric)
{
    return !metric.contains(QLatin1String("Ecosystem")) && !ungradedMetrics.contains(metric);
}

// A record that stands for a whole cycle: a scan, or a missing value.
std::unique_ptr<Measurement> cycleRecord(Result *result, int cycle, const QString &metric, const Quantity &quantity)
{
    auto record = std::make_unique<Measurement>();
    record->setCycle(cycle);
    record->setMetric(metric);
    record->setQuantity(quantity);
    record->setDateTime(QDateTime::currentDateTime());
    // A cycle without a location leaves the record at its default one.
    if (Location *location = result->location(cycle))
        record->setLocation(*location);
    return record;
}

} // namespace

FeedbackGenerator::FeedbackGenerator(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("feedbackGenerator"));
}

void FeedbackGenerator::setResult(Result *result)
{
    if (m_result)
        disconnect(m_result, &Result::measured, this, &FeedbackGenerator::measured);
    m_result = result;
    if (result)
        connect(result, &Result::measured, this, &FeedbackGenerator::measured);
}

void FeedbackGenerator::clear()
{
    // The elements are deleted at once, so pointers taken from elements() earlier must not be used
    // after this. The signal follows when the list is already empty.
    qDeleteAll(m_elements);
    m_elements.clear();
    m_processed = 0;
    emit cleared();
}

void FeedbackGenerator::measured(int cycle)
{
    if (!m_result)
        return;
    // Takes only what came since the last call: with 12 records used and 3 new ones, the count
    // goes to 15. A cycle that brought no records still gets an element.
    const MeasurementList fresh = m_result->measurementsRange(m_processed);
    appendElement(fresh, cycle);
    m_processed += fresh.size();
    emit elementsUpdated();
}

void FeedbackGenerator::generate()
{
    if (!m_result)
        return;
    // Clearing also sets m_processed back to 0, which the addition at the end relies on; otherwise
    // the records would be counted twice and measured() would start too far on.
    if (!m_elements.isEmpty())
        clear();
    const MeasurementList all = m_result->measurements();
    int cycle = 1;
    MeasurementList run;
    for (Measurement *measurement : all) {
        // A change of cycle number closes the run, so the records must lie in cycle order. For the
        // cycles 1, 1, 2, 4 the runs of 1 and 2 are closed here and that of 4 after the loop;
        // cycle 3 gets no element. If the first record is of cycle 2, cycle 1 is closed with an
        // empty run.
        if (measurement->cycle() != cycle) {
            appendElement(run, cycle);
            cycle = measurement->cycle();
            run.clear();
        }
        run.append(measurement);
    }
    // An assessment without a location has no cycle to show.
    if (!run.isEmpty() || m_result->location(cycle))
        appendElement(run, cycle);
    m_processed += all.size();
    emit elementsUpdated();
}

void FeedbackGenerator::selectServiceSet(const QString &ssid)
{
    if (ssid == m_ssid)
        return;
    // A network and an access point are not selected together: choosing one forgets the other.
    m_bssid.clear();
    m_ssid = ssid;
    SV_TRACE_DEBUG << "Feedback selection changed to SSID" << ssid;
    restartWithSelection();
}

void FeedbackGenerator::selectAccessPoint(const QString &bssid)
{
    if (bssid == m_bssid)
        return;
    m_ssid.clear();
    m_bssid = bssid;
    SV_TRACE_DEBUG << "Feedback selection changed to BSSID" << bssid;
    restartWithSelection();
}

void FeedbackGenerator::restartWithSelection()
{
    // Receivers hear of the new selection first, then of the emptied list, then of the new
    // elements; without a result the last signal does not come.
    emit selectionChanged();
    clear();
    generate();
}

bool FeedbackGenerator::matchesSelection(const Measurement *measurement) const
{
    // With nothing selected both texts are empty: a record without a BSSID matches here, and one
    // with a BSSID only if its access point is known and has an empty SSID.
    if (measurement->bssid() == m_bssid)
        return true;
    const AccessPoint *accessPoint = m_result ? m_result->accessPoint(measurement->bssid()) : nullptr;
    return accessPoint && accessPoint->ssid() == m_ssid;
}

double FeedbackGenerator::grade(const Measurement *measurement) const
{
    // Tags decide which settings apply: an untagged record is graded by those of its client, a
    // tagged one by the ecosystem settings for its tags. Needs a result, which measured() and
    // generate() check before they get here.
    const MetricConfig config = measurement->tags().isEmpty()
        ? m_result->metricConfig(measurement->primaryClient(), measurement->metric())
        : m_result->ecosystemMetricConfig(measurement->metric(), measurement->tags());
    return slaGrade(measurement->quantity(), config);
}

const Measurement *FeedbackGenerator::worse(const Measurement *worst, const Measurement *candidate) const
{
    if (!worst)
        return candidate;
    // Missing values are settled before any grading, so two values are compared only when both are
    // there. On equal grades the earlier one stays: of 0.8, 0.3 and 0.3 the second is kept.
    if (worst->isMissing()) {
        SV_TRACE_DEBUG << "FEEDBACK: Measurement" << worst->metric() << " is missing";
        return worst;
    }
    if (candidate->isMissing()) {
        SV_TRACE_DEBUG << "FEEDBACK: Measurement" << candidate->metric() << " is missing";
        return candidate;
    }
    return grade(candidate) < grade(worst) ? candidate : worst;
}

void FeedbackGenerator::appendElement(const MeasurementList &list, int cycle)
{
    // Owns a record made up for the cycle. It has to live to the end of the method, because
    // `chosen` may point to it; otherwise `chosen` points into the list.
    std::unique_ptr<Measurement> record;
    const Measurement *chosen = nullptr;
    const QStringList clients = m_result->clients();
    const bool nothingSelected = m_ssid.isEmpty() && m_bssid.isEmpty();
    // A lone client that measures signal strength, with nothing selected, makes the cycle a plain
    // scan, whatever the list holds.
    if (clients.size() == 1 && nothingSelected
        && m_result->metrics(clients.first()).contains(MetricName::SignalStrength)) {
        record = cycleRecord(m_result, cycle, QStringLiteral("Scan"), Quantity(100, Quantity::None));
        chosen = record.get();
    } else {
        bool graded = false;
        for (const QString &client : clients) {
            for (const QString &metric : m_result->metrics(client)) {
                if (!isGraded(metric))
                    continue;
                graded = true;
                const Measurement *found = nullptr;
                // Only the first matching record of a client and metric counts; later ones in the
                // same cycle are passed over.
                for (const Measurement *m : list) {
                    if (m->primaryClient() == client && m->metric() == metric && matchesSelection(m)) {
                        found = m;
                        break;
                    }
                }
                // One graded metric without a matching record decides the whole cycle: the worst
                // value found so far is given up for an empty record.
                if (!found) {
                    record = cycleRecord(m_result, cycle, QString(), Quantity(Quantity::None));
                    chosen = record.get();
                    break;
                }
                chosen = worse(chosen, found);
            }
            // The break above leaves only the loop over metrics. Without this one the next client
            // would go on choosing and could replace the empty record.
            if (record)
                break;
        }
        // No client has a graded metric, so signal strength stands in. Here every matching record
        // is compared, not just the first.
        if (!graded) {
            for (const Measurement *m : list)
                if (m->metric() == MetricName::SignalStrength && matchesSelection(m))
                    chosen = worse(chosen, m);
            if (!chosen) {
                record = cycleRecord(m_result, cycle, QString(), Quantity(Quantity::None));
                chosen = record.get();
            }
        }
    }

    auto *element = new Element(this);
    element->setDateTime(chosen->dateTime());
    element->setLocation(chosen->location());
    element->setQuantity(chosen->quantity());
    // The scan is recognised by its metric and must be asked for first, before the kind of its
    // quantity is looked at.
    if (chosen->metric() == QLatin1String("Scan")) {
        element->setText(QStringLiteral("Scanning done"));
        element->setQuality(1.0);
    } else if (chosen->isValue()) {
        const double quality = grade(chosen);
        element->setQuality(quality);
        if (chosen->metric() == MetricName::SignalStrength)
            element->setText(QStringLiteral("%1: %2").arg(chosen->metric(), chosen->quantity().toString()));
        else
            element->setText(quality <= 0 ? QStringLiteral("One or more SLA values were not met")
                                          : QStringLiteral("All SLA values were met"));
    } else if (chosen->isMissing()) {
        // No grade is set here, so it stays at 0. A record that is neither a value nor missing
        // gets no text either, and the element then shows its quantity's own text.
        element->setText(QStringLiteral("One or more measurement values are missing"));
    }
    m_elements.append(element);
}

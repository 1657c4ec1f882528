/*
 * Grades a layer's cycles, giving one element per cycle with a quantity, a quality and a text.
 * Metric and signal layers read the measurements in the Result; aggregates copy the elements of
 * their first input and then compare that copy with the inputs cycle by cycle, so the inputs must
 * have their elements before the aggregate is computed. The texts are data as well as display: the
 * video and client count aggregates read numbers and channels back out of their inputs' texts. A
 * change to the wording written here therefore has to be matched in the functions that parse it.
 */
#include "layer.h"

#include "document/cyclesearch.h"

#include "document/accesspoint.h"
#include "document/config.h"
#include "document/metricconfig.h"
#include "base/metricnames.h"
#include "document/result.h"

#include <QRegularExpression>
#include <QStringBuilder>

namespace {

// The mark for "no data". The aggregates compare quantities with it to tell an empty cycle from a
// measured one.
Quantity missingQuantity()
{
    return Quantity(Quantity::None);
}

// Quality 1.0 and above meets the target and gets no prefix; 0.4 gives "Marginal: ", and 0.0 or
// less gives "Failed: ".
QString gradePrefix(qreal quality)
{
    if (quality <= 0.0)
        return QStringLiteral("Failed: ");
    if (quality < 1.0)
        return QStringLiteral("Marginal: ");
    return QString();
}

// A null record gives an empty text, so callers can pass a lookup's result straight in. The form "
// - ch 36" is what readVideoParts() searches for.
QString channelPartOf(const AccessPoint *record)
{
    return record ? QStringLiteral(" - ch %1").arg(record->channel()) : QString();
}

// A new element of the layer for cycle c at the cycle's location, without data.
Element *cycleElement(Layer *layer, Result *result, int cycle)
{
    auto *element = new Element(cycle, layer);
    if (Location *location = result->location(cycle))
        element->setPoint(location->point());
    return element;
}

// Client counts are written as "12 / 20", value before target, because clientCountOf() and
// clientTargetOf() take the two numbers back out of the text.
QString elementValueText(const Measurement *measurement, Result *result)
{
    if (measurement->metric() == MetricName::EcosystemConnectedClientCount) {
        const MetricConfig config = result->config()->ecosystemGroupMetricConfig(measurement->tags());
        return QStringLiteral("%1 / %2")
            .arg(QString::number(measurement->value(), 'g', 6), QString::number(config.target(), 'g', 6));
    }
    return measurement->quantity().toString();
}

void appendFailingText(const Element *element, QString &text, bool asIs)
{
    // An empty text counts as already contained, so a failing element without words adds no blank
    // line. The test also keeps a text from being listed twice when the same element is offered
    // again.
    if (!element || element->quality() >= 1.0 || text.contains(element->text()))
        return;
    text += element->text();
    // Texts of an input that is itself an aggregate bring their own line feed; a second one would
    // leave a blank line.
    if (!asIs)
        text += QLatin1Char('\n');
}

// Overwrites only the parts it finds, so the caller's defaults survive for the rest. The text
// tells which of the two metrics the element holds, and the number is the quantity's text up to
// the first space: "12 ms" gives "12".
void readVideoParts(const Element *element, QString &delayFactor, QString &lossRate, QString &channel)
{
    if (!element)
        return;
    const QString text = element->text();
    const QString number = element->quantity().toString().section(QLatin1Char(' '), 0, 0);
    if (text.contains(MetricName::VideoDelayFactor))
        delayFactor = number;
    else if (text.contains(MetricName::VideoMediaLossRate))
        lossRate = number;
    // The captured group includes the leading " - ch ", so the caller can put it into a new text
    // unchanged.
    static const QRegularExpression channelPattern(QStringLiteral("( - ch \\d+)"));
    const QRegularExpressionMatch match = channelPattern.match(text);
    if (match.hasMatch())
        channel = match.captured(1);
}

// Gives 0 for whatever is not a whole number, such as an empty text or "12.5", so the sums just
// gain nothing from it.
int numberIn(const QString &text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : 0;
}

int clientCountOf(const QString &text)
{
    // The last colon is the one before the value, even with a grade in front. In "Phones: 12 / 20"
    // the colon is at 6 and the slash at 11, so the four characters from 7 on, " 12 ", give 12.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    // Also covers a text without a slash, where the index is -1.
    if (slash <= colon)
        return 0;
    return numberIn(text.mid(colon + 1, slash - colon - 1));
}

int clientTargetOf(const QString &text)
{
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? 0 : numberIn(text.mid(slash + 1));
}

// Inputs whose own texts already end in a line feed are taken as they are.
bool textsEndInLineFeed(const Layer *layer)
{
    return !layer->aggregatedLayers().isEmpty();
}

// An aggregate's elements against those of its inputs from the first-th on, cycle by
// cycle: visit(element, other, input, cycle index), other null where the input has
// nothing for the cycle.
template <typename Visit>
void compareCycles(const ElementList &base, const LayerList &inputs, int first, Visit visit)
{
    // The base must hold cycle n at index n - 1, which copyElements() ensures. Starting at 1 skips
    // the input the base was copied from, so with a single input nothing is visited and the copies
    // stay as they are.
    for (int l = first; l < inputs.size(); ++l) {
        const ElementList inputElements = inputs.at(l)->elements();
        for (int cycle = 1; cycle <= base.size(); ++cycle)
            visit(base.at(cycle - 1), findElementByCycle(inputElements, cycle), inputs.at(l), cycle - 1);
    }
}

// The element keeps the worse grade of the two; a cycle an input lacks is failed,
// with the quantity `lacking`.
void takeWorse(Element *element, const Element *other, const Quantity &lacking = missingQuantity())
{
    // Only quality and quantity change; text, point and time stay those of the element, and
    // callers write the text themselves. With 0.8 against 0.3 the element takes 0.3 and its
    // quantity; on a tie it keeps its own.
    if (!other) {
        element->setQuality(0.0);
        element->setQuantity(lacking);
    } else if (element->quality() > other->quality()) {
        element->setQuality(other->quality());
        element->setQuantity(other->quantity());
    }
}

} // namespace

QString Layer::subject() const
{
    // The client's name counts only as a whole: the layer itself, or the client part
    // of a "<host type> - <client>" name.
    if (m_station.isEmpty() || m_name == m_station
        || m_name.endsWith(QStringLiteral(" - ") + m_station))
        return m_name;
    // The client "Tablet" and the name "Signal" give "Tablet Signal".
    return m_station + QLatin1Char(' ') + m_name;
}

ElementList Layer::computeMetricElements(Result *result)
{
    // A layer with grouping tags takes its measurements and its limits by tags, one without takes
    // both by client. The two choices must go together, or values would be graded against limits
    // of another source.
    MeasurementList measurements = m_grouping.isEmpty()
                                       ? result->clientMeasurements(m_station, m_metric, m_accessPoint)
                                       : result->ecosystemMeasurements(m_metric, m_grouping);
    if (m_metric.contains(MetricName::Noise))
        measurements = Result::filterByUsedBssid(measurements, m_usedBssid);
    const MetricConfig config = m_grouping.isEmpty() ? result->metricConfig(m_station, m_metric)
                                                     : result->ecosystemMetricConfig(m_metric, m_grouping);
    const AccessPoint *ownRecord = m_accessPoint.isEmpty() ? nullptr : result->accessPoint(m_accessPoint);
    QString bssidPart;
    if (!m_accessPoint.isEmpty() && !m_name.contains(m_accessPoint))
        bssidPart = QStringLiteral(" [%1]").arg(m_accessPoint);

    const QString subjectPart = subject() + bssidPart;

    ElementList elements;
    const int cycles = result->cycleCount();
    elements.reserve(cycles);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        Element *element = cycleElement(this, result, cycle);
        elements.append(element);
        const Measurement *measurement = findElementByCycle(measurements, cycle);
        if (measurement) {
            element->setMSecsSinceEpoch(measurement->msecsSinceEpoch());
            // The place where the measurement was taken replaces the location's point set by
            // cycleElement().
            element->setPoint(measurement->point());
            element->setQuantity(measurement->quantity());
            element->setQuality(measurement->quantity().quality(config));
            QString channelPart;
            const AccessPoint *used = result->accessPoint(measurement->usedBssid());
            if (used && !m_name.contains(QLatin1String("channel")))
                channelPart = channelPartOf(used);
            // The layer's own access point takes precedence over the one in use, and its channel
            // is shown even when the name already mentions a channel.
            if (ownRecord)
                channelPart = channelPartOf(ownRecord);
            // Aggregates rely on this layout: the value follows the last ": ", and the channel
            // part stands before it.
            element->setText(gradePrefix(element->quality()) % subjectPart % channelPart % QLatin1String(": ")
                             % elementValueText(measurement, result));
        } else if (m_metric.contains(MetricName::Noise) || m_metric.contains(MetricName::CoChannelInterference)) {
            // Nothing heard on the channel is the best case: the target, graded.
            const MetricConfig own = result->metricConfig(m_station, m_metric);
            const Quantity target(own.target(), Quantity::CCI);
            element->setQuantity(target);
            element->setQuality(target.quality(own));
            element->setText(m_metric.contains(MetricName::CurrentCoChannelInterference)
                                 ? QStringLiteral("No interferers found at this point")
                                 : QStringLiteral("BSSID not seen at this point"));
        } else {
            // Only a signal strength layer puts the gap into words. The missing quantity is what
            // lets a maximum pass over this cycle.
            element->setQuantity(missingQuantity());
            if (m_metric.contains(MetricName::SignalStrength))
                element->setText(QStringLiteral("Network not seen at this point"));
        }
    }
    return elements;
}

// Follows the client as it roams: for each cycle it looks up the BSSID in use and then grades the
// signal measured for that BSSID in the same cycle.
ElementList Layer::computeRssiElements(Result *result)
{
    // Without a record of used BSSIDs the layer has no elements at all, rather than a list of
    // empty ones. An aggregate copying from it still gets one missing element per cycle.
    if (result->clientMeasurements(m_station, MetricName::UsedBssid, QString()).isEmpty())
        return {};
    const MetricConfig config = result->metricConfig(m_station, m_metric);
    // An empty access point counts as contained in the name, so the texts then carry no BSSID.
    const bool showBssid = !m_name.contains(m_accessPoint);
    const QString subjectText = subject();

    ElementList elements;
    const int cycles = result->cycleCount();
    elements.reserve(cycles);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        Element *element = cycleElement(this, result, cycle);
        elements.append(element);
        // Set before the lookups, so that both early exits below leave the cycle marked as without
        // data.
        element->setQuantity(missingQuantity());
        const Measurement *usedAt = result->usedBssidAt(m_station, cycle);
        if (!usedAt)
            continue;
        element->setMSecsSinceEpoch(usedAt->msecsSinceEpoch());
        element->setPoint(usedAt->point());
        const QString bssid = usedAt->usedBssid();
        // Fetched anew for each cycle because the BSSID in use can differ from one to the next.
        const Measurement *signal =
            findElementByCycle(result->clientMeasurements(m_station, m_metric, bssid), cycle);
        if (!signal) {
            // The point was already moved to that of the used BSSID's measurement; without a
            // signal it goes back to the cycle's location. The time stays.
            if (Location *location = result->location(cycle))
                element->setPoint(location->point());
            else
                element->setPoint(QPointF());
            continue;
        }
        element->setQuantity(signal->quantity());
        element->setQuality(signal->quantity().quality(config));
        // A client layer names the BSSID in use at this cycle, other layers their fixed access
        // point; the channel shown belongs to the one named.
        const QString shown = m_isClientLayer ? bssid : m_accessPoint;
        const QString bssidPart = showBssid ? QStringLiteral(" [%1]").arg(shown) : QString();
        element->setText(gradePrefix(element->quality()) % subjectText % bssidPart
                         % channelPartOf(result->accessPoint(shown)) % QLatin1String(": ")
                         % signal->quantity().toString());
    }
    return elements;
}

// Gives one new element per cycle even where the source has gaps or is empty, so aggregates can
// index the result by cycle. Being new elements, they can be regraded without changing the input
// layer's own.
ElementList Layer::copyElements(const ElementList &source, Result *result)
{
    ElementList elements;
    const int cycles = result->cycleCount();
    elements.reserve(cycles);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        Element *element = cycleElement(this, result, cycle);
        elements.append(element);
        const Element *from = findElementByCycle(source, cycle);
        if (!from) {
            element->setQuantity(missingQuantity());
            continue;
        }
        element->setDateTimeOf(*from);
        element->setPoint(from->point());
        element->setQuantity(from->quantity());
        element->setText(from->text());
        element->setQuality(from->quality());
    }
    return elements;
}

// Keeps the worst grade per cycle and lists the texts of the inputs below target. Qualities 0.5,
// 1.0 and 0.2 end as 0.2, with the texts of the first and third inputs.
ElementList Layer::computeMinimumElements(Result *result)
{
    if (m_aggregated.isEmpty())
        return {};
    const Layer *first = m_aggregated.first();
    const ElementList firstElements = first->elements();
    ElementList base = copyElements(firstElements, result);
    QStringList texts;
    for (int i = 0; i < base.size(); ++i)
        texts.append(QString());
    compareCycles(base, m_aggregated, 1, [&](Element *element, const Element *other, const Layer *input, int i) {
        QString &text = texts[i];
        // Read from the first input and not from the copy, whose grade and text are overwritten as
        // the inputs go by. It is offered again for each further input, and the duplicate test
        // keeps it to one entry.
        appendFailingText(findElementByCycle(firstElements, i + 1), text, textsEndInLineFeed(first));
        takeWorse(element, other);
        if (other)
            appendFailingText(other, text, textsEndInLineFeed(input));
        // Written after each input, so the last one leaves the full list. When no input is below
        // target, this clears the text copied from the first.
        element->setText(text);
    });
    return base;
}

// Keeps the best grade per cycle together with its text. With 0.7, 0.9 and 0.9 the second input
// replaces the first, and the third adds its text on a new line.
ElementList Layer::computeMaximumElements(Result *result)
{
    if (m_aggregated.isEmpty())
        return {};
    ElementList base = copyElements(m_aggregated.first()->elements(), result);
    compareCycles(base, m_aggregated, 1, [](Element *element, const Element *other, const Layer *, int) {
        if (!other || other->quantity() == missingQuantity())
            return;
        // An element without data gives way to an input that has some, however poor its quality.
        if (element->quality() < other->quality() || element->quantity() == missingQuantity()) {
            element->setQuality(other->quality());
            element->setQuantity(other->quantity());
            element->setText(other->text());
        } else if (element->quality() == other->quality()) {
            element->setText(element->text() + QLatin1Char('\n') + other->text());
        }
    });
    return base;
}

ElementList Layer::computeVideoElements(Result *result)
{
    if (m_aggregated.isEmpty())
        return {};
    ElementList base = copyElements(m_aggregated.first()->elements(), result);
    const QString title = m_name.contains(QLatin1String("MDI")) ? m_name : m_name + QStringLiteral(" Video MDI");
    compareCycles(base, m_aggregated, 1, [&](Element *element, const Element *other, const Layer *, int) {
        QString prefix;
        QString channel;
        QString delayFactor = QStringLiteral("missing");
        QString lossRate = QStringLiteral("missing");
        // Must come before takeWorse(), which may replace the quantity while the text still names
        // the old metric. The element and the other input each fill in their part: 12 and 3 end as
        // "12:3", and a part not found stays "missing".
        readVideoParts(element, delayFactor, lossRate, channel);
        takeWorse(element, other);
        readVideoParts(other, delayFactor, lossRate, channel);
        // No grade word goes in front when the quantity kept is the missing one.
        if (element->quantity() != missingQuantity()) {
            if (element->quality() < 0.0)
                prefix = QStringLiteral("Failed: ");
            else if (element->quality() < 1.0)
                prefix = QStringLiteral("Marginal: ");
        }
        element->setText(prefix % m_station % QLatin1Char(' ') % title % channel % QLatin1String(": ")
                         % delayFactor % QLatin1Char(':') % lossRate % QLatin1Char('\n'));
    });
    return base;
}

ElementList Layer::computeClientCountElements(Result *result)
{
    if (m_aggregated.isEmpty())
        return {};
    ElementList base = copyElements(m_aggregated.first()->elements(), result);
    const QString head = QStringLiteral("Total: %1 / %2");
    QStringList tails;
    QVector<int> counts(base.size(), 0);
    QVector<int> targets(base.size(), 0);
    for (int i = 0; i < base.size(); ++i)
        tails.append(QString());
    // Starts at input 0, unlike the other aggregates, because the first input's numbers must enter
    // the sums too. Comparing it with its own copy leaves the grade unchanged.
    compareCycles(base, m_aggregated, 0, [&](Element *element, const Element *other, const Layer *, int i) {
        takeWorse(element, other, Quantity(2.0, Quantity::None));
        if (!other)
            return;
        const QString text = other->text();
        // An element's quantity holds no target, so both numbers come from the text: "Phones: 12 /
        // 20" and "Tablets: 3 / 5" add up to "Total: 15 / 25".
        counts[i] += clientCountOf(text);
        targets[i] += clientTargetOf(text);
        // A text already listed is not repeated, though its numbers have been counted.
        if (other->quality() < 1.0 && !(head + tails.at(i)).contains(text))
            tails[i] += QLatin1Char('\n') + text;
    });
    for (int i = 0; i < base.size(); ++i)
        base.at(i)->setText(head.arg(counts.at(i)).arg(targets.at(i)) + tails.at(i));
    return base;
}

/*
 * Puts a Result and the generator of graded elements behind one object. The generator's signals
 * are passed on from construction, the result's only while it is the one watched. Locations and
 * access points are asked of the result at each call and are empty without one, while elements
 * come from the list the generator keeps.
 */
#include "feedback.h"

#include "base/trace.h"
#include "result.h"

static int traceLevel = 1;

Feedback::Feedback(QObject *parent) : QObject(parent), m_generator(new Generator(this))
{
    setObjectName(QStringLiteral("feedback"));
    connect(m_generator, &Generator::cleared, this, &Feedback::cleared);
    connect(m_generator, &Generator::elementsUpdated, this, &Feedback::elementsUpdated);
    connect(m_generator, &Generator::selectionChanged, this, &Feedback::selectionChanged);
}

void Feedback::setResult(Result *result)
{
    // The former result is let go first, or its updates would still be passed on beside those of
    // the new one. A result deleted meanwhile has already turned the pointer null.
    if (m_result) {
        SV_TRACE_DEBUG << "disconnect from" << m_result->objectName();
        disconnect(m_result, &Result::locationsUpdated, this, &Feedback::locationsUpdated);
        disconnect(m_result, &Result::accessPointsUpdated, this, &Feedback::accessPointsUpdated);
    }
    m_result = result;
    if (result) {
        SV_TRACE_DEBUG << "connect to" << result->objectName();
        connect(result, &Result::locationsUpdated, this, &Feedback::locationsUpdated);
        connect(result, &Result::accessPointsUpdated, this, &Feedback::accessPointsUpdated);
    }
    m_generator->setResult(result);
}

LocationList Feedback::locations() const
{
    return m_result ? m_result->locations() : LocationList();
}

AccessPointList Feedback::accessPoints() const
{
    return m_result ? m_result->accessPoints() : AccessPointList();
}

void Feedback::regenerateAfterRemoval()
{
    m_generator->clear();
    m_generator->generate();
    // Sent last, so that a receiver finds the list already rebuilt.
    emit lastElementRemoved();
}

void Feedback::clear()
{
    m_generator->clear();
}

void Feedback::regenerate()
{
    m_generator->clear();
    m_generator->generate();
}

void Feedback::selectServiceSet(const QString &ssid)
{
    m_generator->selectServiceSet(ssid);
}

void Feedback::selectAccessPoint(const QString &bssid)
{
    m_generator->selectAccessPoint(bssid);
}

LocationList Feedback::locationsRange(int pos, int length) const
{
    return m_result ? m_result->locationsRange(pos, length) : LocationList();
}

LocationList Feedback::locationsRange(int pos) const
{
    return locationsRange(pos, -1);
}

ElementList Feedback::elementsRange(int pos, int length) const
{
    const ElementList all = m_generator->elements();
    // With 5 elements, position 5 gives an empty list, and position 3 gives the last two for a
    // length of -1 as for 10. The elements still belong to the generator, whose clear() deletes
    // them.
    if (pos < 0 || pos >= all.size())
        return ElementList();
    return all.mid(pos, length < 0 ? -1 : length);
}

ElementList Feedback::elementsRange(int pos) const
{
    return elementsRange(pos, -1);
}

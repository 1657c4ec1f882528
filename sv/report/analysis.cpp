/*
 * Finds, creates, activates and deletes heat-map trees held as QObject children, so the child list
 * itself is the registry. generate() builds on prepare(), which reuses a tree already found for
 * the same result. Both regenerate calls work on the active tree and share one stored connection,
 * which each drops first so that an earlier stepped run cannot announce itself later.
 */
#include "analysis.h"

#include "document/result.h"

Analysis::Analysis(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("analysis"));
}

HeatVornList Analysis::heatVorns() const
{
    return findChildren<HeatVorn *>();
}

void Analysis::setActive(HeatVorn *heatVorn)
{
    if (m_active == heatVorn)
        return;
    m_active = heatVorn;
    // Taking over the parent makes the tree a child of this object, which find(), clear() and
    // remove() rely on.
    if (heatVorn)
        heatVorn->setParent(this);
    emit activeChanged(heatVorn);
}

HeatVorn *Analysis::find(Result *result) const
{
    for (HeatVorn *heatVorn : heatVorns()) {
        if (heatVorn->result() == result)
            return heatVorn;
    }
    return nullptr;
}

void Analysis::clear()
{
    for (HeatVorn *heatVorn : findChildren<HeatVorn *>(QString(), Qt::FindDirectChildrenOnly))
        heatVorn->deleteLater();
    if (m_active) {
        m_active = nullptr;
        emit activeChanged(nullptr);
    }
}

HeatVorn *Analysis::generate(Result *result)
{
    HeatVorn *heatVorn = prepare(result);
    if (heatVorn)
        heatVorn->finishGeneration();
    return heatVorn;
}

HeatVorn *Analysis::prepare(Result *result)
{
    if (!result)
        return nullptr;
    if (HeatVorn *existing = find(result))
        return existing;
    auto *heatVorn = new HeatVorn(this);
    heatVorn->generateInSteps(result);
    // A large assessment's tree follows its changes in steps, so the window goes on.
    connect(result, &Result::changed, heatVorn, &HeatVorn::regenerateInSteps);
    return heatVorn;
}

void Analysis::regenerate()
{
    HeatVorn *heatVorn = m_active;
    if (!heatVorn)
        return;
    disconnect(m_announceWhenComplete);
    heatVorn->regenerate();
    emit regenerated(heatVorn);
}

void Analysis::regenerateInSteps()
{
    HeatVorn *heatVorn = m_active;
    if (!heatVorn)
        return;
    disconnect(m_announceWhenComplete);
    heatVorn->regenerateInSteps();
    if (!heatVorn->isGenerating()) {
        emit regenerated(heatVorn);
        return;
    }
    m_announceWhenComplete = connect(heatVorn, &HeatVorn::generated, this, [this, heatVorn] {
        // The connection ends at its first call, so one stepped run gives one announcement. The
        // active tree may have changed since the run began, hence the comparison that follows.
        disconnect(m_announceWhenComplete);
        if (m_active == heatVorn)
            emit regenerated(heatVorn);
    });
}

void Analysis::exportActive() {}

void Analysis::remove(Result *result)
{
    if (result)
        remove(find(result));
}

void Analysis::remove(HeatVorn *heatVorn)
{
    if (!heatVorn || heatVorn->parent() != this)
        return;
    if (heatVorn->result() && heatVorn->result()->isRunning())
        return;
    // Deletion waits for the event loop; m_active is a QPointer and turns null by itself once its
    // tree is gone.
    heatVorn->deleteLater();
}

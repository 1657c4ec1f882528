#pragma once

#include "heatmap/heatvorn.h"

#include <QObject>
#include <QPointer>

class Result;

// The keeper of the heat-map trees: at most one HeatVorn per assessment, made on
// request, kept up to date with its assessment, and the one the user looks at.
class Analysis : public QObject
{
    Q_OBJECT
    Q_PROPERTY(HeatVornList heatVorns READ heatVorns)
    Q_PROPERTY(HeatVorn *active READ active WRITE setActive)

public:
    explicit Analysis(QObject *parent = nullptr);

    HeatVornList heatVorns() const;
    HeatVorn *active() const { return m_active; }
    void setActive(HeatVorn *heatVorn);
    // As regenerate, a large assessment's tree in steps (HeatVorn::regenerateInSteps), the
    // window's way: regenerated() follows once the tree is complete, if it is still the
    // active one.
    void regenerateInSteps();

signals:
    void activeChanged(HeatVorn *heatVorn);
    void regenerated(HeatVorn *heatVorn);

public slots:
    HeatVorn *find(Result *result) const;
    void clear();
    // The assessment's tree, complete: one still computed in steps is finished now.
    HeatVorn *generate(Result *result);
    // The assessment's tree, a new one of a large assessment still being computed in
    // steps (HeatVorn::generateInSteps): wait for its generated() while isGenerating().
    HeatVorn *prepare(Result *result);
    // Rebuilds the active tree; regenerated() follows with the tree complete.
    void regenerate();
    void exportActive();
    // Both refuse while the assessment is being measured.
    void remove(Result *result);
    void remove(HeatVorn *heatVorn);

private:
    QPointer<HeatVorn> m_active;
    // A tree computed in steps, announced once it is complete.
    QMetaObject::Connection m_announceWhenComplete;
};

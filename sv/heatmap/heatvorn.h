#pragma once

#include "layer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class Result;

// The tree of map layers of one assessment: per client, per network and per
// ecosystem device. Every change of the assessment rebuilds the whole tree.
class HeatVorn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Result *result READ result)
    Q_PROPERTY(Layer *tree READ tree)

public:
    explicit HeatVorn(QObject *parent = nullptr);
    ~HeatVorn() override;

    Result *result() const;
    Layer *tree() const { return m_tree; }
    // The per-client group below "Client" of that client, matched by its whole name.
    Layer *clientLayer(const QString &client) const;
    // A generation in steps has layers left to compute.
    bool isGenerating() const { return !m_pending.isEmpty(); }
    // The layer is one a generation in steps has still to compute.
    bool isPending(const Layer *layer) const;
    // A generation in steps computes this layer, and the layers its grades are made of, next.
    void computeFirst(Layer *layer);
    // As regenerate, a large assessment's tree in steps (generateInSteps): the window's way.
    void regenerateInSteps();

    // Assessments of this many cycles and more are computed in steps.
    static constexpr int stepwiseFromCycles = 1000;

signals:
    // The layers are about to be deleted: the last moment to let go of them.
    void cleared();
    // A new tree has been built and every layer computed.
    void generated();
    // A generation in steps has computed that many of its layers.
    void progress(int done, int total);
    // A generation in steps has computed this layer (and those it is made of before it).
    void layerComputed(Layer *layer);

public slots:
    void clear();
    void generate(Result *result);
    // Builds the tree of the same assessment again; it is complete when this returns.
    void regenerate();
    // As generate, but a large assessment's layers are computed a few at a time from
    // the event loop, so that the window goes on painting; generated() tells when the
    // tree is complete. A small one is computed at once.
    void generateInSteps(Result *result);
    // Computes at once whatever a generation in steps has left.
    void finishGeneration();

private:
    void start(Result *result);
    void generateSome();
    void computeNext();

    void buildTree();
    void clientApplicationLayers(Layer *clientLayer, const QString &client);
    void clientSignalLayers(Layer *clientLayer, const QString &client);
    void networkApplicationLayers(Layer *network, const QStringList &clients);
    void networkSignalLayers(Layer *network, const QStringList &clients);
    void ecosystemLayers(Layer *ecosystem);
    Layer *addMetricLayer(Layer *parent, const QString &name, const QString &metric, const QString &station,
                          const QString &accessPoint, bool isClientLayer, bool aggregated);
    void networkDataLayers(Layer *group, const QString &client, const QString &profile);

    QPointer<Result> m_result;
    QMetaObject::Connection m_watch;
    Layer *m_tree;
    // The layers a generation in steps has still to compute, children before parents.
    QList<QPointer<Layer>> m_pending;
    int m_pendingTotal = 0;
    QTimer m_stepper;
};

using HeatVornList = QList<HeatVorn *>;

#pragma once

#include "layer.h"

#include <QList>
#include <QObject>
#include <QPointer>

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

signals:
    // The layers are about to be deleted: the last moment to let go of them.
    void cleared();
    // A new tree has been built and every layer computed.
    void generated();

public slots:
    void clear();
    void generate(Result *result);
    void regenerate();

private:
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
};

using HeatVornList = QList<HeatVorn *>;

#pragma once

#include "heatmap/heatvorn.h"

#include <QAbstractItemModel>
#include <QPointer>

class Layer;

// The layer tree of one HeatVorn below its (hidden) tree layer. The tree is rebuilt
// wholesale on every change of the assessment: the model shows no rows from the
// moment the old layers go until the new ones are there (computed, or shown by the
// page while they are computed), so no index ever reaches a deleted layer.
class LayersModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit LayersModel(QObject *parent = nullptr);

    HeatVorn *heatVorn() const { return m_heatVorn; }
    void setHeatVorn(HeatVorn *heatVorn);
    // The index's layer, or the tree layer for an invalid index (none without a tree).
    Layer *layerAt(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // The HeatVorn built a new tree, now shown.
    void regenerated();

public slots:
    void clear();

private slots:
    void treeCleared();
    void treeGenerated();

private:
    Layer *tree() const;

    QPointer<HeatVorn> m_heatVorn;
    bool m_treeValid = false;
};

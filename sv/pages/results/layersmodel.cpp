/*
 * Presents the layers of one HeatVorn as a single-column item tree. Indexes carry plain layer
 * pointers, which become invalid when the layers are rebuilt, so a validity flag decides whether
 * any rows exist. The signal cleared lowers the flag and generated raises it, each within a model
 * reset that makes views drop their indexes. Lookups start from tree(), which yields nothing while
 * the flag is down.
 */
#include "layersmodel.h"

#include "heatmap/heatvorn.h"
#include "heatmap/layer.h"

LayersModel::LayersModel(QObject *parent) : QAbstractItemModel(parent) {}

void LayersModel::setHeatVorn(HeatVorn *heatVorn)
{
    // The tree on show stays, and so does its selection.
    if (heatVorn == m_heatVorn && m_treeValid == (heatVorn != nullptr))
        return;
    beginResetModel();
    // Without this the former tree would still reset the model, and setting the same tree again
    // would connect its signals twice.
    if (m_heatVorn)
        disconnect(m_heatVorn, nullptr, this, nullptr);
    m_heatVorn = heatVorn;
    // A tree still being computed counts as valid too. After a clearing, setting the same HeatVorn
    // again thus passes the check above and shows the layers present so far.
    m_treeValid = heatVorn != nullptr;
    if (heatVorn) {
        // By the time destroyed is emitted the QPointer is already null. clear() still takes
        // effect because the flag is true, which does not match a null tree in the check above.
        connect(heatVorn, &QObject::destroyed, this, &LayersModel::clear);
        connect(heatVorn, &HeatVorn::cleared, this, &LayersModel::treeCleared);
        connect(heatVorn, &HeatVorn::generated, this, &LayersModel::treeGenerated);
    }
    endResetModel();
}

void LayersModel::clear()
{
    setHeatVorn(nullptr);
}

void LayersModel::treeCleared()
{
    beginResetModel();
    m_treeValid = false;
    endResetModel();
}

void LayersModel::treeGenerated()
{
    // A tree shown while it was computed keeps its rows and its selection.
    if (m_treeValid)
        return;
    beginResetModel();
    m_treeValid = true;
    endResetModel();
    emit regenerated();
}

Layer *LayersModel::tree() const
{
    return m_heatVorn && m_treeValid ? m_heatVorn->tree() : nullptr;
}

Layer *LayersModel::layerAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return tree();
    return static_cast<Layer *>(index.internalPointer());
}

QModelIndex LayersModel::index(int row, int column, const QModelIndex &parent) const
{
    Layer *parentLayer = layerAt(parent);
    if (!parentLayer || column != 0 || row < 0)
        return QModelIndex();
    const LayerList children = parentLayer->layers();
    // The index stores the layer itself, and layerAt() reads it back without searching.
    return row < children.size() ? createIndex(row, 0, children.at(row)) : QModelIndex();
}

QModelIndex LayersModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || !tree())
        return QModelIndex();
    auto *parentLayer = qobject_cast<Layer *>(layerAt(child)->parent());
    // The tree layer is hidden, so its direct children are top-level rows. With tree, A and B
    // nested in that order, the parent of B is A, and the parent of A is an invalid index.
    if (!parentLayer || parentLayer == tree())
        return QModelIndex();
    auto *grandParent = qobject_cast<Layer *>(parentLayer->parent());
    if (!grandParent)
        return QModelIndex();
    // An index needs the parent's own row, which is its position among the grandparent's layers.
    const int row = grandParent->layers().indexOf(parentLayer);
    return row < 0 ? QModelIndex() : createIndex(row, 0, parentLayer);
}

int LayersModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only items in the first column have children.
    if (parent.column() > 0)
        return 0;
    Layer *layer = layerAt(parent);
    return layer ? layer->layers().size() : 0;
}

int LayersModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant LayersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return layerAt(index)->name();
}

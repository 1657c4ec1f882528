/*
 * Shows the layer tree and carries the user's selection over a rebuild. Each selection is recorded
 * as a path of layer names, since the layers themselves do not survive. When the model reports a
 * new tree, the path is followed down through it and the deepest match is selected. That selection
 * passes through selectionChanged() like a user's own, so it is announced and recorded again.
 */
#include "layersview.h"

#include "base/trace.h"
#include "layersmodel.h"

#include <QHeaderView>

static int traceLevel = 0;

LayersView::LayersView(QWidget *parent) : SvTreeView(parent), m_model(new LayersModel(this))
{
    setModel(m_model);
    header()->hide();
    connect(m_model, &LayersModel::regenerated, this, &LayersView::defaultSelection);
}

void LayersView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    const QModelIndexList indexes = selected.indexes();
    // A selection that only becomes empty leaves the record alone, so the path is still there
    // after a rebuild.
    if (!indexes.isEmpty()) {
        recordSelection(indexes.first());
        // The parameter hides the signal of the same name, hence the explicit this.
        emit this->selected(m_model->layerAt(indexes.first()));
    }
    SvTreeView::selectionChanged(selected, deselected);
}

void LayersView::recordSelection(QModelIndex index)
{
    SV_TRACE_DEBUG << "recordSelection";
    m_record.clear();
    // A layer named "empty" has no name of its own and ends the path.
    while (index.isValid()) {
        const QString name = index.data().toString();
        if (name == QLatin1String("empty"))
            break;
        SV_TRACE_DEBUG.noquote() << QStringLiteral("..%1").arg(name);
        // Names are added from the selected layer upwards: choosing B below A records B, then A.
        m_record.append(name);
        index = index.parent();
    }
}

QModelIndex LayersView::findSelection(const QModelIndex &parent, QStringList &record)
{
    SV_TRACE_DEBUG << "findSelection";
    // The whole path has been matched, so this is the layer recorded.
    if (record.isEmpty())
        return parent;
    expand(parent);
    // The outermost name is last, so the path is used up from the end while descending.
    const QString name = record.last();
    for (int row = 0; row < m_model->rowCount(parent); ++row) {
        const QModelIndex child = m_model->index(row, 0, parent);
        if (!child.isValid())
            continue;
        const QString text = child.data().toString();
        SV_TRACE_DEBUG.noquote() << QStringLiteral("Comparing %1 with %2").arg(name, text);
        if (name == text) {
            record.removeLast();
            return findSelection(child, record);
        }
    }
    // No child has the name, so the search stops at the nearest ancestor found. For A and B with B
    // gone, that is A; if A is gone too, the index is invalid and nothing is selected.
    return parent;
}

void LayersView::defaultSelection()
{
    QModelIndex target;
    if (m_record.isEmpty()) {
        target = m_model->index(0, 0);
    } else {
        // The search removes names as it matches them, so it works on a copy.
        QStringList record = m_record;
        target = findSelection(QModelIndex(), record);
    }
    if (target.isValid())
        selectionModel()->select(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
}

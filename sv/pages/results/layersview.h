#pragma once

#include "itemeditors/svtreeview.h"

#include <QStringList>

class Layer;
class LayersModel;

// The layer tree of the chosen assessment. It remembers the selected layer by its
// path of names, so that after the tree is rebuilt the same layer (or the deepest
// one of its path that is still there) is selected again.
class LayersView : public SvTreeView
{
    Q_OBJECT
public:
    explicit LayersView(QWidget *parent = nullptr);

    LayersModel *layersModel() const { return m_model; }
    // Leaf first, up to the top-level layer.
    QStringList recordedPath() const { return m_record; }

signals:
    void selected(Layer *layer);

public slots:
    // The recorded layer when it can be found, else the first top-level layer when
    // nothing was recorded.
    void defaultSelection();

protected slots:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    void recordSelection(QModelIndex index);
    QModelIndex findSelection(const QModelIndex &parent, QStringList &record);

    LayersModel *m_model;
    QStringList m_record;
};

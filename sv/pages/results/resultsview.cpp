/*
 * Shows the assessments in a list and turns selection changes and right-clicks into signals that
 * carry a Result. Views that share a selection model each get selectionChanged, so each emits its
 * own selected signal; a pure deselection emits none.
 */
#include "resultsview.h"

#include "resultsmodel.h"

ResultsView::ResultsView(ResultsModel *model, QItemSelectionModel *selectionModel, QWidget *parent)
    : QListView(parent), m_model(model)
{
    // Comes before setSelectionModel, because setModel installs a new selection model of its own
    // and would replace a shared one.
    setModel(model);
    if (selectionModel)
        setSelectionModel(selectionModel);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(model, &QAbstractItemModel::modelReset, this, &QAbstractItemView::scrollToBottom);
    connect(this, &QWidget::customContextMenuRequested, this, &ResultsView::showCustomMenu);
}

QList<Result *> ResultsView::selectedResults() const
{
    QList<Result *> results;
    for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
        if (Result *result = m_model->resultAt(index))
            results << result;
    }
    return results;
}

void ResultsView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    const QModelIndexList indexes = selected.indexes();
    if (!indexes.isEmpty()) {
        if (Result *result = m_model->resultAt(indexes.first()))
            emit this->selected(result);
    }
    QListView::selectionChanged(selected, deselected);
}

void ResultsView::select(Result *result)
{
    // Current without Clear replaces the choice made by the previous such call, while rows added
    // by control-click stay.
    selectionModel()->select(m_model->indexOf(result), QItemSelectionModel::Select | QItemSelectionModel::Current);
}

void ResultsView::defaultSelection()
{
    selectionModel()->select(m_model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Current);
}

void ResultsView::showCustomMenu(const QPoint &position)
{
    if (Result *result = m_model->resultAt(indexAt(position)))
        emit resultsActionsMenuRequested(result, position);
}

#pragma once

#include <QListView>

class Result;
class ResultsModel;

// The list of an area's assessments. Several may be selected (control-click); the
// first newly selected one is announced.
class ResultsView : public QListView
{
    Q_OBJECT
public:
    // With a selection model, the view shares it (and the choice) with other views.
    ResultsView(ResultsModel *model, QItemSelectionModel *selectionModel, QWidget *parent = nullptr);

    ResultsModel *resultsModel() const { return m_model; }
    // The selected assessments, in the order of the selection.
    QList<Result *> selectedResults() const;

signals:
    void selected(Result *result);
    void resultsActionsMenuRequested(Result *result, const QPoint &position);

public slots:
    void defaultSelection();
    void select(Result *result);
    void showCustomMenu(const QPoint &position);

protected slots:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    ResultsModel *m_model;
};

#pragma once

#include "document/area.h"

#include <QAbstractListModel>
#include <QPointer>

class Result;

// The assessments of one area, one a row, shown by their names. The Analysis and
// Report pages share one of these.
class ResultsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ResultsModel(QObject *parent = nullptr);

    Area *area() const { return m_area; }
    // Follows the area's list of assessments from now on; none shows nothing.
    void setArea(Area *area);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // None for an invalid index or a row out of range.
    Result *resultAt(const QModelIndex &index) const;
    // Invalid when the assessment is not one of the area's.
    QModelIndex indexOf(Result *result) const;

public slots:
    void update();

private slots:
    // A renamed assessment shows its new name.
    void resultChanged();

private:
    QPointer<Area> m_area;
};

/*
 * Presents an area's assessments as a one-column list, read live from the area without a copy of
 * its own. Both setArea and the area's resultsChanged signal lead to update, which resets the
 * model and listens to each assessment. A change in one of them then comes back through
 * resultChanged as a dataChanged for its row.
 */
#include "resultsmodel.h"

#include "document/area.h"
#include "document/result.h"

ResultsModel::ResultsModel(QObject *parent) : QAbstractListModel(parent) {}

void ResultsModel::setArea(Area *area)
{
    if (m_area)
        disconnect(m_area, &Area::resultsChanged, this, &ResultsModel::update);
    m_area = area;
    if (area) {
        connect(area, &Area::resultsChanged, this, &ResultsModel::update);
        // An area that dies takes its rows with it.
        connect(area, &QObject::destroyed, this, &ResultsModel::update, Qt::UniqueConnection);
    }
    update();
}

void ResultsModel::update()
{
    // Nothing moves between the two calls, since rows are read on demand; the reset makes views
    // read them anew and drops selections.
    beginResetModel();
    endResetModel();
    if (!m_area)
        return;
    // Assessments that stay are connected already; the unique connection keeps one change from
    // being announced twice.
    for (Result *result : m_area->results())
        connect(result, &Result::changed, this, &ResultsModel::resultChanged, Qt::UniqueConnection);
}

void ResultsModel::resultChanged()
{
    const QModelIndex index = indexOf(qobject_cast<Result *>(sender()));
    if (index.isValid())
        emit dataChanged(index, index, {Qt::DisplayRole});
}

int ResultsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_area)
        return 0;
    return m_area->results().size();
}

int ResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ResultsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    Result *result = resultAt(index);
    return result ? QVariant(result->name()) : QVariant();
}

Result *ResultsModel::resultAt(const QModelIndex &index) const
{
    if (!index.isValid() || !m_area || index.column() != 0)
        return nullptr;
    return m_area->results().value(index.row());
}

QModelIndex ResultsModel::indexOf(Result *result) const
{
    if (!m_area || !result)
        return QModelIndex();
    const int row = m_area->results().indexOf(result);
    return row < 0 ? QModelIndex() : index(row, 0);
}

/*
 * Keeps the received notices as a flat table of two columns that grows at the end. A notice
 * arrives in onNotify(), becomes a row between the begin and end calls that views rely on, and is
 * then announced by noticeAdded(). Views read it back through data(), which picks text, font and
 * background from the stored row.
 */
#include "noticemodel.h"

#include "app/model.h"

#include <QBrush>
#include <QColor>
#include <QFont>

NoticeModel::NoticeModel(QObject *notifications)
{
    // The source is a plain QObject here, so signal and slot are matched by their text at run
    // time: after a renaming this would still compile but no longer connect.
    connect(notifications, SIGNAL(notify(Notice)), this, SLOT(onNotify(Notice)));
    if (Model::instance())
        connect(Model::instance(), &Model::projectChanged, this, &NoticeModel::clear);
}

int NoticeModel::columnCount(const QModelIndex &) const
{
    return 2;
}

int NoticeModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children; a count other than 0 under a valid parent would make the table a
    // tree.
    return parent.isValid() ? 0 : m_rows.size();
}

QModelIndex NoticeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= 2)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex NoticeModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

QVariant NoticeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return QStringLiteral("When");
    if (section == 1)
        return QStringLiteral("Message");
    return QVariant();
}

QVariant NoticeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? QVariant(row.when) : QVariant(row.message);
    case Qt::FontRole: {
        QFont font;
        if (index.column() == 1 && row.types.testFlag(Notice::Error))
            font.setWeight(75);
        return font;
    }
    case Qt::BackgroundRole: {
        // Later tests win: an Error that is also Completed shows as completed.
        QColor colour(Qt::transparent);
        if (row.types.testFlag(Notice::Warning))
            colour = QColor(QStringLiteral("lemonchiffon"));
        if (row.types.testFlag(Notice::Error))
            colour = QColor(255, 0, 0, 175);
        if (row.types.testFlag(Notice::Completed))
            colour = QColor(QStringLiteral("palegreen"));
        return QBrush(colour);
    }
    default:
        return QVariant();
    }
}

void NoticeModel::onNotify(const Notice &notice)
{
    // The new row's index is the old size: with 3 rows stored, first and last are both 3.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append({notice.when(), notice.message(), notice.types()});
    endInsertRows();
    emit noticeAdded();
}

void NoticeModel::clear() {}

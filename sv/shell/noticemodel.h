#pragma once

#include "base/notice.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QVector>

// Every notice of the run, oldest first: "When" and "Message", coloured by kind.
class NoticeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // Listens to the notice source and to the model root's project changes.
    explicit NoticeModel(QObject *notifications);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;

signals:
    void noticeAdded();

private slots:
    void onNotify(const Notice &notice);
    // Notices of an earlier project stay listed: the engineer may still need them.
    void clear();

private:
    struct Row
    {
        QDateTime when;
        QString message;
        Notice::Types types;
    };
    QVector<Row> m_rows;
};

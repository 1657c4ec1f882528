#pragma once

#include <QWidget>

class NoticeModel;
class QTableView;

// The "Notifications" dock's content: the notices in a table that follows the newest.
class NoticeWidget : public QWidget
{
    Q_OBJECT
public:
    NoticeWidget(NoticeModel *model, QWidget *parent = nullptr);

    QTableView *view() const { return m_view; }

    void saveSettings() const;
    void restoreSettings();

private slots:
    void onNoticeAdded();

private:
    NoticeModel *m_model;
    QTableView *m_view;
};

/*
 * Puts a table over the notice model, scrolls it to each new row and keeps the header's layout in
 * the settings. Scrolling hangs on noticeAdded(), which the model emits once the row is in place.
 * Saving and restoring use the same two keys, which must stay alike in both methods.
 */
#include "noticewidget.h"

#include "noticemodel.h"

#include <QHeaderView>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>

NoticeWidget::NoticeWidget(NoticeModel *model, QWidget *parent)
    : QWidget(parent), m_model(model), m_view(new QTableView(this))
{
    setObjectName(QStringLiteral("noticeView"));
    m_view->setObjectName(QStringLiteral("view"));
    m_view->setWordWrap(true);
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setModel(model);
    m_view->verticalHeader()->hide();
    // Rows grow with their wrapped text, so long messages are shown whole.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->setDefaultSectionSize(128);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    connect(model, &NoticeModel::noticeAdded, this, &NoticeWidget::onNoticeAdded);
}

void NoticeWidget::onNoticeAdded()
{
    // Rows count from 0: after the third notice this scrolls to row 2.
    m_view->scrollTo(m_model->index(m_model->rowCount() - 1, 0));
}

void NoticeWidget::saveSettings() const
{
    QSettings settings;
    settings.setValue(QStringLiteral("Notifications/state"), m_view->horizontalHeader()->saveState());
    settings.setValue(QStringLiteral("Notifications/geometry"), m_view->horizontalHeader()->saveGeometry());
}

void NoticeWidget::restoreSettings()
{
    QSettings settings;
    // With nothing saved yet the array is empty and the header stays as it is.
    m_view->horizontalHeader()->restoreState(settings.value(QStringLiteral("Notifications/state")).toByteArray());
    m_view->horizontalHeader()->restoreGeometry(settings.value(QStringLiteral("Notifications/geometry")).toByteArray());
}

/*
 * Reports check state changes from setData; the quiet setter lowers m_reportNext for one call and
 * setData raises it again.
 */
#include "checkboxitem.h"

CheckBoxItem::CheckBoxItem(const QString &text) : QStandardItem(text) {}

void CheckBoxItem::setData(const QVariant &value, int role)
{
    QStandardItem::setData(value, role);
    if (role == Qt::CheckStateRole && m_reportNext)
        emit stateChanged(row(), value.toInt());
    m_reportNext = true;
}

void CheckBoxItem::setCheckState(Qt::CheckState state, bool report)
{
    m_reportNext = report;
    setData(state, Qt::CheckStateRole);
}

/*
 * Builds uneditable items and keeps header layouts in QSettings; saving and restoring must use the
 * same key.
 */
#include "tablekit.h"

#include <QHeaderView>
#include <QSettings>
#include <QStandardItem>

QStandardItem *readOnlyItem(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

void restoreHeaderState(QHeaderView *header, const QString &key)
{
    const QByteArray state = QSettings().value(key).toByteArray();
    // With nothing stored, the header keeps the layout it has.
    if (!state.isEmpty())
        header->restoreState(state);
}

void saveHeaderState(const QHeaderView *header, const QString &key)
{
    QSettings().setValue(key, header->saveState());
}

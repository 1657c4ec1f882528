#pragma once

#include <QString>

class QHeaderView;
class QStandardItem;

// Small pieces the pages' tables and trees share.

// A new item showing text that cannot be edited in place.
QStandardItem *readOnlyItem(const QString &text = QString());

// The header's layout (column widths and order) kept in the settings under key:
// restored when a layout is kept there, saved when the view goes.
void restoreHeaderState(QHeaderView *header, const QString &key);
void saveHeaderState(const QHeaderView *header, const QString &key);

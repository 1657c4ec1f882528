#pragma once

#include "base/notice.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QtTest>

// Opens the cell's editor as a double click would.
inline QAbstractSpinBox *openEditor(QAbstractItemView *view, const QModelIndex &index)
{
    view->setCurrentIndex(index);
    view->edit(index);
    auto *editor = qobject_cast<QAbstractSpinBox *>(view->indexWidget(index));
    if (editor)
        editor->setFocus();
    return editor;
}

// Types over the editor's text as a person would and leaves with the key.
inline void typeInto(QAbstractSpinBox *editor, const QString &text, int key = Qt::Key_Return)
{
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key(key));
    QCoreApplication::processEvents();
}

// The messages of the notices posted under that id.
inline QStringList noticesWithId(const QList<QList<QVariant>> &spied, const QString &id)
{
    QStringList texts;
    for (const QList<QVariant> &arguments : spied) {
        const Notice notice = arguments.first().value<Notice>();
        if (notice.category() == id)
            texts << notice.message();
    }
    return texts;
}

#pragma once

#include "doublespinboxdelegate.h"
#include "spinboxdelegate.h"

// Editors for the cells of an SLA pair: the value in minimumColumn must stay at or
// below the value in targetColumn of the same row. Each editor's range is narrowed,
// when it opens, by the paired cell; a number typed outside it is refused and
// reported once through invalidInput() after editing ends, when the view has closed
// the editor: the view may answer with a modal box.
class SlaSpinBoxDelegate : public SpinBoxDelegate
{
    Q_OBJECT
public:
    SlaSpinBoxDelegate(QObject *view, int minimum, int maximum, int step, const QString &suffix,
                       const QString &specialValueText, bool reportEachChange, int minimumColumn, int targetColumn);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void invalidInput();

public slots:
    void onInvalidInput();
    void editingFinished();

private:
    int m_minimumColumn;
    int m_targetColumn;
    bool m_invalidPending = false;
};

class SlaDoubleSpinBoxDelegate : public DoubleSpinBoxDelegate
{
    Q_OBJECT
public:
    SlaDoubleSpinBoxDelegate(QObject *view, double minimum, double maximum, double step, const QString &suffix,
                             const QString &specialValueText, bool reportEachChange, int minimumColumn,
                             int targetColumn);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    void invalidInput();

public slots:
    void onInvalidInput();
    void editingFinished();

private:
    int m_minimumColumn;
    int m_targetColumn;
    bool m_invalidPending = false;
};

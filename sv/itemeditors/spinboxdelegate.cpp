#include "spinboxdelegate.h"

SpinBoxDelegate::SpinBoxDelegate(QObject *parent, int minimum, int maximum, int step, const QString &suffix,
                                 const QString &specialValueText, bool reportEachChange)
    : NumberSpinBoxDelegate(parent, minimum, maximum, step, suffix, specialValueText, reportEachChange)
{
}

int SpinBoxDelegate::cellValue(const QModelIndex &index) const
{
    // This delegate writes the number as shown: the suffix is taken off again, and the
    // special value text stands for the minimum.
    QString text = index.data(Qt::DisplayRole).toString().trimmed();
    if (!specialValueText().isEmpty() && text == specialValueText())
        return minimum();
    if (!suffix().trimmed().isEmpty() && text.endsWith(suffix().trimmed()))
        text.chop(suffix().trimmed().size());
    return text.trimmed().toInt(nullptr, 10);
}

void SpinBoxDelegate::editingFinished()
{
    // A whole-number delegate speaks only when it reports each change, and then once
    // more when editing ends, so that the settled value is the last one heard; without
    // reportEachChange its edits reach only the model. DoubleSpinBoxDelegate inverts this.
    finishEditing(sender(), reportsEachChange());
}

#include "doublespinboxdelegate.h"

DoubleSpinBoxDelegate::DoubleSpinBoxDelegate(QObject *parent, double minimum, double maximum, double step,
                                             const QString &suffix, const QString &specialValueText,
                                             bool reportEachChange)
    : NumberSpinBoxDelegate(parent, minimum, maximum, step, suffix, specialValueText, reportEachChange)
{
}

void DoubleSpinBoxDelegate::editingFinished()
{
    // Inverted against SpinBoxDelegate: a real-number delegate that reports each change
    // has passed every value on already and adds nothing here; one that does not
    // reports once, now that editing has ended.
    finishEditing(sender(), !reportsEachChange());
}

#pragma once

#include "doublespinboxdelegate.h"
#include "pairedspinboxdelegate.h"
#include "slaspinbox.h"
#include "spinboxdelegate.h"

// Editors for the cells of an SLA pair: the value in minimumColumn must stay at or
// below the value in targetColumn of the same row (see PairedSpinBoxDelegate).
class SlaSpinBoxDelegate : public PairedSpinBoxDelegate<SlaSpinBoxDelegate, SpinBoxDelegate, SlaSpinBox>
{
    Q_OBJECT
public:
    using PairedSpinBoxDelegate::PairedSpinBoxDelegate;

signals:
    void invalidInput();

public slots:
    void onInvalidInput() { markInvalid(); }
    void editingFinished() override { finishPairedEditing(); }
};

class SlaDoubleSpinBoxDelegate
    : public PairedSpinBoxDelegate<SlaDoubleSpinBoxDelegate, DoubleSpinBoxDelegate, SlaDoubleSpinBox>
{
    Q_OBJECT
public:
    using PairedSpinBoxDelegate::PairedSpinBoxDelegate;

signals:
    void invalidInput();

public slots:
    void onInvalidInput() { markInvalid(); }
    void editingFinished() override { finishPairedEditing(); }
};

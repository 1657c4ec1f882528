#pragma once

#include "numberspinboxdelegate.h"

#include <QSpinBox>

// Edits a whole number in a spin box and writes it to the model as the box shows it,
// suffix included. The range applies to editors opened after it was set.
class SpinBoxDelegate : public NumberSpinBoxDelegate<SpinBoxDelegate, QSpinBox, int>
{
    Q_OBJECT
public:
    SpinBoxDelegate(QObject *parent, int minimum, int maximum, int step, const QString &suffix,
                    const QString &specialValueText, bool reportEachChange);

signals:
    void onValueChanged(int value);
    void invalidValue(int value);

public slots:
    void setRange(int min = 0, int max = 99) { setBounds(min, max); }
    void setMin(int min) { setLowerBound(min); }
    void setMax(int max) { setUpperBound(max); }

protected slots:
    void valueChanged(int value) { takeValue(value); }
    virtual void editingFinished();

private:
    friend class NumberSpinBoxDelegate<SpinBoxDelegate, QSpinBox, int>;
    int cellValue(const QModelIndex &index) const;
    QVariant cellText(QSpinBox *spin) const { return spin->text(); }
    void report(int value) { emit onValueChanged(value); }
};

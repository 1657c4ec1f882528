#pragma once

#include "numberspinboxdelegate.h"

#include <QDoubleSpinBox>

// Edits a real number in a spin box and writes the bare number to the model. With
// reportEachChange it reports every change of the value, otherwise once when editing
// ends. The range applies to editors opened after it was set.
class DoubleSpinBoxDelegate : public NumberSpinBoxDelegate<DoubleSpinBoxDelegate, QDoubleSpinBox, double>
{
    Q_OBJECT
public:
    DoubleSpinBoxDelegate(QObject *parent, double minimum, double maximum, double step, const QString &suffix,
                          const QString &specialValueText, bool reportEachChange);

signals:
    void onValueChanged(double value);

public slots:
    void setRange(double min = 0, double max = 99) { setBounds(min, max); }
    void setMin(double min) { setLowerBound(min); }
    void setMax(double max) { setUpperBound(max); }

protected slots:
    void valueChanged(double value) { takeValue(value); }
    virtual void editingFinished();

private:
    friend class NumberSpinBoxDelegate<DoubleSpinBoxDelegate, QDoubleSpinBox, double>;
    double cellValue(const QModelIndex &index) const { return index.data(Qt::EditRole).toDouble(); }
    QVariant cellText(QDoubleSpinBox *spin) const { return spin->value(); }
    void report(double value) { emit onValueChanged(value); }
};

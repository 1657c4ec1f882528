#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>

// Spin boxes for one cell of an SLA pair. Any well-formed number may be typed; the
// range is checked when editing ends, and a number outside it is refused: the box
// keeps its last accepted value and says so once through invalidInput(). Typed
// values count when editing ends; the arrows count at once.
class SlaSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit SlaSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &position) const override;
    void fixup(QString &input) const override;

signals:
    void invalidInput() const;
};

class SlaDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit SlaDoubleSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &position) const override;
    void fixup(QString &input) const override;

signals:
    void invalidInput() const;
};

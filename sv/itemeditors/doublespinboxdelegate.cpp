#include "doublespinboxdelegate.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QSignalBlocker>

DoubleSpinBoxDelegate::DoubleSpinBoxDelegate(QObject *parent, double minimum, double maximum, double step,
                                             const QString &suffix, const QString &specialValueText,
                                             bool reportEachChange)
    : QItemDelegate(parent), m_minimum(minimum), m_maximum(maximum), m_specialValueText(specialValueText),
      m_suffix(suffix), m_step(step), m_reportEachChange(reportEachChange)
{
}

QWidget *DoubleSpinBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                             const QModelIndex &) const
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setRange(m_minimum, m_maximum);
    spin->setSingleStep(m_step);
    spin->setSpecialValueText(m_specialValueText);
    spin->setSuffix(m_suffix);
    spin->setValue(m_minimum);
    spin->installEventFilter(const_cast<DoubleSpinBoxDelegate *>(this));
    connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &DoubleSpinBoxDelegate::valueChanged);
    connect(spin, &QDoubleSpinBox::editingFinished, this, &DoubleSpinBoxDelegate::editingFinished);
    return spin;
}

void DoubleSpinBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor);
    if (!spin)
        return;
    // Opening an editor is no change of the value.
    const QSignalBlocker quiet(spin);
    spin->setValue(index.data(Qt::EditRole).toDouble());
    m_value = spin->value();
    m_valueBeforeEditing = m_value;
}

void DoubleSpinBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        spin->interpretText();
        model->setData(index, spin->value(), Qt::EditRole);
    }
}

void DoubleSpinBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void DoubleSpinBoxDelegate::valueChanged(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    if (m_reportEachChange)
        emit onValueChanged(value);
}

void DoubleSpinBoxDelegate::editingFinished()
{
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(sender()))
        valueChanged(spin->value());
    if (!m_reportEachChange)
        emit onValueChanged(m_value);
}

void DoubleSpinBoxDelegate::setRange(double min, double max)
{
    m_minimum = min;
    m_maximum = max;
    if (m_value > max)
        m_value = max;
    if (m_value < min)
        m_value = min;
}

void DoubleSpinBoxDelegate::setMin(double min)
{
    m_minimum = min;
    if (m_value < min)
        m_value = min;
}

void DoubleSpinBoxDelegate::setMax(double max)
{
    m_maximum = max;
    if (m_value > max)
        m_value = max;
}

bool DoubleSpinBoxDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *spin = qobject_cast<QDoubleSpinBox *>(object);
    if (spin && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // The closing editor may still finish its editing: it must not pass its value on.
        disconnect(spin, nullptr, this, nullptr);
        if (m_value != m_valueBeforeEditing) {
            m_value = m_valueBeforeEditing;
            if (m_reportEachChange)
                emit onValueChanged(m_value);
        }
    }
    return QItemDelegate::eventFilter(object, event);
}

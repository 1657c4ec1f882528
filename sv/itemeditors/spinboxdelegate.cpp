#include "spinboxdelegate.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QSpinBox>

SpinBoxDelegate::SpinBoxDelegate(QObject *parent, int minimum, int maximum, int step, const QString &suffix,
                                 const QString &specialValueText, bool reportEachChange)
    : QItemDelegate(parent), m_minimum(minimum), m_maximum(maximum), m_specialValueText(specialValueText),
      m_suffix(suffix), m_step(step), m_reportEachChange(reportEachChange)
{
}

QWidget *SpinBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(m_minimum, m_maximum);
    spin->setSingleStep(m_step);
    spin->setSpecialValueText(m_specialValueText);
    spin->setSuffix(m_suffix);
    spin->setValue(m_minimum);
    spin->installEventFilter(const_cast<SpinBoxDelegate *>(this));
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &SpinBoxDelegate::valueChanged);
    connect(spin, &QSpinBox::editingFinished, this, &SpinBoxDelegate::editingFinished);
    return spin;
}

void SpinBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *spin = qobject_cast<QSpinBox *>(editor);
    if (!spin)
        return;
    // This delegate writes the number as shown: the suffix is taken off again, and the
    // special value text stands for the minimum.
    QString text = index.data(Qt::DisplayRole).toString().trimmed();
    int number = 0;
    if (!m_specialValueText.isEmpty() && text == m_specialValueText) {
        number = m_minimum;
    } else {
        if (!m_suffix.trimmed().isEmpty() && text.endsWith(m_suffix.trimmed()))
            text.chop(m_suffix.trimmed().size());
        number = text.trimmed().toInt(nullptr, 10);
    }
    // Opening an editor is no change of the value.
    const QSignalBlocker quiet(spin);
    spin->setValue(number);
    m_value = spin->value();
    m_valueBeforeEditing = m_value;
}

void SpinBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->interpretText();
        model->setData(index, spin->text(), Qt::EditRole);
    }
}

void SpinBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void SpinBoxDelegate::valueChanged(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    if (m_reportEachChange)
        emit onValueChanged(value);
}

void SpinBoxDelegate::editingFinished()
{
    if (auto *spin = qobject_cast<QSpinBox *>(sender()))
        valueChanged(spin->value());
    if (m_reportEachChange)
        emit onValueChanged(m_value);
}

void SpinBoxDelegate::setRange(int min, int max)
{
    m_minimum = min;
    m_maximum = max;
    if (m_value > max)
        m_value = max;
    if (m_value < min)
        m_value = min;
}

void SpinBoxDelegate::setMin(int min)
{
    m_minimum = min;
    if (m_value < min)
        m_value = min;
}

void SpinBoxDelegate::setMax(int max)
{
    m_maximum = max;
    if (m_value > max)
        m_value = max;
}

bool SpinBoxDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *spin = qobject_cast<QSpinBox *>(object);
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

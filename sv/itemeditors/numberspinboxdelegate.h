#pragma once

#include <QItemDelegate>
#include <QKeyEvent>
#include <QSignalBlocker>

// What SpinBoxDelegate and DoubleSpinBoxDelegate share: one spin box editor of type
// Spin over numbers of type Number, its range, the editor's last value and its
// reports. Self is the delegate itself (it declares the signals and slots): its
// valueChanged and editingFinished slots receive the editor's signals, and
// cellValue, writeCell and report say how the delegate reads and writes a cell and
// passes a value on.
template <typename Self, typename Spin, typename Number>
class NumberSpinBoxDelegate : public QItemDelegate
{
public:
    using NumberType = Number;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *spin = new Spin(parent);
        setUpEditor(spin, m_minimum, m_maximum);
        return spin;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *spin = qobject_cast<Spin *>(editor);
        if (!spin)
            return;
        // Opening an editor is no change of the value.
        const QSignalBlocker quiet(spin);
        spin->setValue(self()->cellValue(index));
        m_value = spin->value();
        m_valueBeforeEditing = m_value;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *spin = qobject_cast<Spin *>(editor)) {
            spin->interpretText();
            model->setData(index, self()->cellText(spin), Qt::EditRole);
        }
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }

    // Escape closes the editor and, since every step may already have been passed
    // on, passes on the value the cell had when it was opened.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *spin = qobject_cast<Spin *>(object);
        if (spin && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // The closing editor may still finish its editing: it must not pass its value on.
            disconnect(spin, nullptr, this, nullptr);
            if (m_value != m_valueBeforeEditing) {
                m_value = m_valueBeforeEditing;
                if (m_reportEachChange)
                    self()->report(m_value);
            }
        }
        return QItemDelegate::eventFilter(object, event);
    }

    Number minimum() const { return m_minimum; }
    Number maximum() const { return m_maximum; }
    // The editor's last value.
    Number value() const { return m_value; }
    Number step() const { return m_step; }
    QString suffix() const { return m_suffix; }
    QString specialValueText() const { return m_specialValueText; }
    bool reportsEachChange() const { return m_reportEachChange; }

protected:
    NumberSpinBoxDelegate(QObject *parent, Number minimum, Number maximum, Number step, const QString &suffix,
                          const QString &specialValueText, bool reportEachChange)
        : QItemDelegate(parent), m_minimum(minimum), m_maximum(maximum), m_specialValueText(specialValueText),
          m_suffix(suffix), m_step(step), m_reportEachChange(reportEachChange)
    {
    }

    // Makes spin this delegate's editor over lower to upper, starting at lower.
    void setUpEditor(Spin *spin, Number lower, Number upper) const
    {
        spin->setRange(lower, upper);
        spin->setSingleStep(m_step);
        spin->setSpecialValueText(m_specialValueText);
        spin->setSuffix(m_suffix);
        spin->setValue(lower);
        auto *delegate = const_cast<Self *>(self());
        spin->installEventFilter(delegate);
        connect(spin, QOverload<Number>::of(&Spin::valueChanged), delegate, &Self::valueChanged);
        connect(spin, &Spin::editingFinished, delegate, &Self::editingFinished);
    }

    // The valueChanged slot.
    void takeValue(Number value)
    {
        if (value == m_value)
            return;
        m_value = value;
        if (m_reportEachChange)
            self()->report(value);
    }

    // The editingFinished slot: takes the editor's value, then reports it once more
    // when reportAtEnd.
    void finishEditing(QObject *editor, bool reportAtEnd)
    {
        if (auto *spin = qobject_cast<Spin *>(editor))
            takeValue(spin->value());
        if (reportAtEnd)
            self()->report(m_value);
    }

    void setBounds(Number min, Number max)
    {
        m_minimum = min;
        m_maximum = max;
        if (m_value > max)
            m_value = max;
        if (m_value < min)
            m_value = min;
    }

    void setLowerBound(Number min)
    {
        m_minimum = min;
        if (m_value < min)
            m_value = min;
    }

    void setUpperBound(Number max)
    {
        m_maximum = max;
        if (m_value > max)
            m_value = max;
    }

private:
    const Self *self() const { return static_cast<const Self *>(this); }
    Self *self() { return static_cast<Self *>(this); }

    Number m_minimum;
    Number m_maximum;
    QString m_specialValueText;
    QString m_suffix;
    mutable Number m_value = 0;
    mutable Number m_valueBeforeEditing = 0;
    Number m_step;
    bool m_reportEachChange;
};

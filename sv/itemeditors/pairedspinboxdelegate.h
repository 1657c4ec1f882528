#pragma once

#include "aftereditorevent.h"

#include <QAbstractItemModel>

// A spin box delegate (Base) for one cell of a pair: the value in minimumColumn must
// stay at or below the value in targetColumn of the same row. Each editor's range is
// narrowed, when it opens, by the paired cell; a number typed outside it is refused
// by the editor (SlaSpin) and reported once through Self's invalidInput() after
// editing ends, when the view has closed the editor: the view may answer with a
// modal box.
template <typename Self, typename Base, typename SlaSpin>
class PairedSpinBoxDelegate : public Base
{
public:
    using Number = typename Base::NumberType;

    PairedSpinBoxDelegate(QObject *view, Number minimum, Number maximum, Number step, const QString &suffix,
                          const QString &specialValueText, bool reportEachChange, int minimumColumn, int targetColumn)
        : Base(view, minimum, maximum, step, suffix, specialValueText, reportEachChange),
          m_minimumColumn(minimumColumn),
          m_targetColumn(targetColumn)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *spin = new SlaSpin(parent);
        Number lower = this->minimum();
        Number upper = this->maximum();
        // An empty paired cell reads as 0.
        const auto read = [&index](int column) {
            return Number(index.sibling(index.row(), column).data(Qt::DisplayRole).toString().trimmed().toDouble());
        };
        if (index.column() == m_minimumColumn && index.sibling(index.row(), m_targetColumn).isValid())
            upper = read(m_targetColumn);
        else if (index.column() == m_targetColumn && index.sibling(index.row(), m_minimumColumn).isValid())
            lower = read(m_minimumColumn);
        this->setUpEditor(spin, lower, upper);
        auto *delegate = const_cast<Self *>(static_cast<const Self *>(this));
        QObject::connect(spin, &SlaSpin::invalidInput, delegate, &Self::onInvalidInput);
        return spin;
    }

protected:
    // The onInvalidInput slot.
    void markInvalid() { m_invalidPending = true; }

    // The editingFinished slot.
    void finishPairedEditing()
    {
        Base::editingFinished();
        if (m_invalidPending) {
            m_invalidPending = false;
            auto *delegate = static_cast<Self *>(this);
            afterEditorEvent(delegate, [delegate] { emit delegate->invalidInput(); });
        }
    }

private:
    int m_minimumColumn;
    int m_targetColumn;
    bool m_invalidPending = false;
};

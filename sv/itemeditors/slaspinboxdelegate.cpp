/*
 * Opens spin boxes whose range depends on the other cell of the pair, and delays the report of a
 * refused number. createEditor reads the paired cell through pairedRange once per opening; the
 * inherited setEditorData then loads the cell into that range. At the end of an edit the box's
 * invalidInput sets m_invalidPending, and the editingFinished that follows turns the mark into one
 * signal.
 */
#include "slaspinboxdelegate.h"

#include "aftereditorevent.h"
#include "slaspinbox.h"

namespace {

// The bounds of an editor at the index: the delegate's, narrowed by the paired cell.
// An empty paired cell reads as 0.
template <typename Number>
std::pair<Number, Number> pairedRange(const QModelIndex &index, int minimumColumn, int targetColumn, Number lower,
                                      Number upper)
{
    const auto read = [&index](int column) {
        return index.sibling(index.row(), column).data(Qt::DisplayRole).toString().trimmed().toDouble();
    };
    // With limits 0 to 100, a target cell of 60 gives the minimum cell's editor 0 to 60, and a
    // minimum cell of 20 gives the target cell's editor 20 to 100. Number() truncates for
    // whole-number editors: 59.9 becomes 59. When the paired column does not exist, or the index
    // is in neither column, the limits stay.
    if (index.column() == minimumColumn && index.sibling(index.row(), targetColumn).isValid())
        upper = Number(read(targetColumn));
    else if (index.column() == targetColumn && index.sibling(index.row(), minimumColumn).isValid())
        lower = Number(read(minimumColumn));
    return {lower, upper};
}

} // namespace

SlaSpinBoxDelegate::SlaSpinBoxDelegate(QObject *view, int minimum, int maximum, int step, const QString &suffix,
                                       const QString &specialValueText, bool reportEachChange, int minimumColumn,
                                       int targetColumn)
    : SpinBoxDelegate(view, minimum, maximum, step, suffix, specialValueText, reportEachChange),
      m_minimumColumn(minimumColumn),
      m_targetColumn(targetColumn)
{
}

QWidget *SlaSpinBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto [lower, upper] = pairedRange(index, m_minimumColumn, m_targetColumn, minimum(), maximum());
    auto *spin = new SlaSpinBox(parent);
    spin->setRange(lower, upper);
    spin->setSingleStep(step());
    spin->setSpecialValueText(specialValueText());
    spin->setSuffix(suffix());
    spin->installEventFilter(const_cast<SlaSpinBoxDelegate *>(this));
    // Needs the range set above, or the box's default range could clamp it, and comes before the
    // connections, so that this start value reaches no slot.
    spin->setValue(lower);
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &SlaSpinBoxDelegate::valueChanged);
    connect(spin, &QSpinBox::editingFinished, this, &SlaSpinBoxDelegate::editingFinished);
    connect(spin, &SlaSpinBox::invalidInput, this, &SlaSpinBoxDelegate::onInvalidInput);
    return spin;
}

void SlaSpinBoxDelegate::onInvalidInput()
{
    // Only marked here: the signal comes out of the box's fixup, while the box is still handling
    // the event that ends the edit.
    m_invalidPending = true;
}

void SlaSpinBoxDelegate::editingFinished()
{
    // A direct call, so sender() still names the spin box when the base class reads its value.
    SpinBoxDelegate::editingFinished();
    if (m_invalidPending) {
        // Cleared before the report is handed on, so several refusals within one edit give a
        // single report.
        m_invalidPending = false;
        afterEditorEvent(this, [this] { emit invalidInput(); });
    }
}

SlaDoubleSpinBoxDelegate::SlaDoubleSpinBoxDelegate(QObject *view, double minimum, double maximum, double step,
                                                   const QString &suffix, const QString &specialValueText,
                                                   bool reportEachChange, int minimumColumn, int targetColumn)
    : DoubleSpinBoxDelegate(view, minimum, maximum, step, suffix, specialValueText, reportEachChange),
      m_minimumColumn(minimumColumn),
      m_targetColumn(targetColumn)
{
}

QWidget *SlaDoubleSpinBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                const QModelIndex &index) const
{
    // The fraction survives here: a paired 59.9 bounds the editor at 59.9, since setRange rounds
    // only to the box's decimals.
    const auto [lower, upper] = pairedRange(index, m_minimumColumn, m_targetColumn, minimum(), maximum());
    auto *spin = new SlaDoubleSpinBox(parent);
    spin->setRange(lower, upper);
    spin->setSingleStep(step());
    spin->setSpecialValueText(specialValueText());
    spin->setSuffix(suffix());
    spin->installEventFilter(const_cast<SlaDoubleSpinBoxDelegate *>(this));
    spin->setValue(lower);
    connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &SlaDoubleSpinBoxDelegate::valueChanged);
    connect(spin, &QDoubleSpinBox::editingFinished, this, &SlaDoubleSpinBoxDelegate::editingFinished);
    connect(spin, &SlaDoubleSpinBox::invalidInput, this, &SlaDoubleSpinBoxDelegate::onInvalidInput);
    return spin;
}

void SlaDoubleSpinBoxDelegate::onInvalidInput()
{
    m_invalidPending = true;
}

void SlaDoubleSpinBoxDelegate::editingFinished()
{
    DoubleSpinBoxDelegate::editingFinished();
    if (m_invalidPending) {
        m_invalidPending = false;
        afterEditorEvent(this, [this] { emit invalidInput(); });
    }
}

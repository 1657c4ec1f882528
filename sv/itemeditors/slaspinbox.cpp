/*
 * Lets a number outside the range be typed and refuses it only at the end. validate passes such a
 * text as unfinished; Qt calls fixup when it comes to interpret the text, and fixup emits
 * invalidInput but leaves the text unchanged, so Qt goes back to the last accepted value. Both
 * classes follow this path.
 */
#include "slaspinbox.h"

namespace {

// The typed text without the box's prefix and suffix.
QString typedNumber(QString text, const QString &prefix, const QString &suffix)
{
    if (!prefix.isEmpty() && text.startsWith(prefix))
        text.remove(0, prefix.size());
    if (!suffix.isEmpty() && text.endsWith(suffix))
        text.chop(suffix.size());
    return text.trimmed();
}

} // namespace

SlaSpinBox::SlaSpinBox(QWidget *parent) : QSpinBox(parent)
{
    // Typing 35 gives one value change at the end instead of 3 and then 35.
    setKeyboardTracking(false);
}

QValidator::State SlaSpinBox::validate(QString &input, int &position) const
{
    const QValidator::State state = QSpinBox::validate(input, position);
    if (state != QValidator::Invalid)
        return state;
    bool number = false;
    locale().toInt(typedNumber(input, prefix(), suffix()), &number);
    // In a box of 0 to 50 a typed 70 becomes Intermediate; letters, or more digits than an int can
    // hold, stay Invalid.
    return number ? QValidator::Intermediate : QValidator::Invalid;
}

void SlaSpinBox::fixup(QString &input) const
{
    // A text that is no number reads as 0.
    const int number = locale().toInt(typedNumber(input, prefix(), suffix()));
    if (number < minimum() || number > maximum())
        emit invalidInput();
}

SlaDoubleSpinBox::SlaDoubleSpinBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    setKeyboardTracking(false);
}

QValidator::State SlaDoubleSpinBox::validate(QString &input, int &position) const
{
    const QValidator::State state = QDoubleSpinBox::validate(input, position);
    if (state != QValidator::Invalid)
        return state;
    bool number = false;
    const double value = locale().toDouble(typedNumber(input, prefix(), suffix()), &number);
    return number && qIsFinite(value) ? QValidator::Intermediate : QValidator::Invalid;
}

void SlaDoubleSpinBox::fixup(QString &input) const
{
    const double number = locale().toDouble(typedNumber(input, prefix(), suffix()));
    // NaN compares false with both bounds, so the range test alone would let it through.
    if (!qIsFinite(number) || number < minimum() || number > maximum())
        emit invalidInput();
}

/*
 * Checks a script's value strictly against the type of a Qt property before writing it.
 * writeProperty() asks propertyValue() for a converted value; that turns read-only properties away
 * and leaves the type rules to converted(). A refusal travels back as a WriteRefusal, whose empty
 * message means consent, and is thrown as a script exception only at the top. Checking and
 * converting happen in the calling thread; just the write itself is run in the thread of the
 * object.
 */
#include "propertywrite.h"

#include "threadcall.h"
#include "threadproxy.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValue>

#include <cmath>
#include <limits>

namespace {

// Why a value is not written, with the kind of exception that says so.
struct WriteRefusal
{
    // Meaningful only together with a message.
    QScriptContext::Error kind = QScriptContext::TypeError;
    // Empty when the value may be written.
    QString message;
};

// The value as a refusal names it: a text quoted and shortened, an object by kind.
QString shown(const QScriptValue &value)
{
    if (value.isString()) {
        constexpr int longest = 40;
        const QString text = value.toString();
        // A text of 41 characters appears as its first 40 and "...", one of 40 in full.
        return QLatin1Char('"') + (text.size() > longest ? text.left(longest) + QStringLiteral("...") : text) +
               QLatin1Char('"');
    }
    if (!value.isObject())
        return value.toString(); // numbers, true and false, null, undefined
    // Asked before the general kinds below, so that a program object is named by its class and not
    // just called an object.
    if (const QObject *object = objectOf(value))
        return QStringLiteral("an object of the class %1").arg(QLatin1String(object->metaObject()->className()));
    if (value.isArray())
        return QStringLiteral("an array");
    if (value.isFunction())
        return QStringLiteral("a function");
    return QStringLiteral("an object");
}

QString keysOf(const QMetaEnum &enumerator)
{
    // Gives for example "Off = 0, On = 1", so that the message lists what would have been
    // accepted.
    QStringList keys;
    for (int i = 0; i < enumerator.keyCount(); ++i)
        keys << QStringLiteral("%1 = %2").arg(QLatin1String(enumerator.key(i))).arg(enumerator.value(i));
    return keys.join(QLatin1String(", "));
}

bool isWholeNumber(const QScriptValue &value)
{
    // toNumber() also turns the text "5" into 5, hence the separate isNumber(). NaN and the
    // infinities are ruled out before trunc(): 2.0 is whole, 2.5 is not.
    const double number = value.toNumber();
    return value.isNumber() && std::isfinite(number) && std::trunc(number) == number;
}

// The number of a key or number that is one of the enumeration's values, or for
// flags a combination of them.
bool enumValue(const QMetaEnum &enumerator, const QScriptValue &value, int *number)
{
    bool ok = false;
    if (value.isString()) {
        // For flags the text may join several keys with "|"; otherwise it must be a single key. An
        // unknown key leaves ok false, and the number is then of no use.
        const QByteArray key = value.toString().toLatin1();
        *number = enumerator.isFlag() ? enumerator.keysToValue(key.constData(), &ok)
                                      : enumerator.keyToValue(key.constData(), &ok);
        return ok;
    }
    const double given = value.toNumber();
    // The range is checked while the number is still a double, because casting one that does not
    // fit into an int is undefined.
    if (!isWholeNumber(value) || given < std::numeric_limits<int>::min() || given > std::numeric_limits<int>::max())
        return false;
    *number = int(given);
    if (!enumerator.isFlag())
        return enumerator.valueToKey(*number) != nullptr;
    // All known bits together. With the values 1, 2 and 4 that is 7: 5 passes, 8 has a bit outside
    // and fails. 0 passes for any flags.
    int all = 0;
    for (int i = 0; i < enumerator.keyCount(); ++i)
        all |= enumerator.value(i);
    return (*number & ~all) == 0;
}

// The range of an integer meta-type, as the doubles a script's numbers are; false
// for other types. The bounds of 64-bit types are the powers of two beyond them,
// which a double holds exactly: those are excluded.
template <class T>
bool rangeOf(double *lower, double *upper, bool *upperExcluded)
{
    *lower = double(std::numeric_limits<T>::min());
    *upper = double(std::numeric_limits<T>::max());
    *upperExcluded = sizeof(T) == 8;
    // The size decides about the bound, not the name: long is 4 bytes on some platforms, with an
    // exact maximum, and 8 on others, where the maximum rounds up to the next power of two.
    return true;
}

bool integerRange(int type, double *lower, double *upper, bool *upperExcluded)
{
    switch (type) {
    case QMetaType::Int:
        return rangeOf<int>(lower, upper, upperExcluded);
    case QMetaType::UInt:
        return rangeOf<uint>(lower, upper, upperExcluded);
    case QMetaType::Long:
        return rangeOf<long>(lower, upper, upperExcluded);
    case QMetaType::ULong:
        return rangeOf<ulong>(lower, upper, upperExcluded);
    case QMetaType::LongLong:
        return rangeOf<qlonglong>(lower, upper, upperExcluded);
    case QMetaType::ULongLong:
        return rangeOf<qulonglong>(lower, upper, upperExcluded);
    case QMetaType::Short:
        return rangeOf<short>(lower, upper, upperExcluded);
    case QMetaType::UShort:
        return rangeOf<ushort>(lower, upper, upperExcluded);
    case QMetaType::Char:
        // Plain char is signed or unsigned depending on the platform, and its range follows.
        return rangeOf<char>(lower, upper, upperExcluded);
    case QMetaType::SChar:
        return rangeOf<signed char>(lower, upper, upperExcluded);
    case QMetaType::UChar:
        return rangeOf<uchar>(lower, upper, upperExcluded);
    default:
        // Not an integer type: the caller goes on to its other checks.
        return false;
    }
}

// The value converted for the property, or why it is not of the property's type.
WriteRefusal converted(const QMetaProperty &property, const QScriptValue &value, QVariant *result)
{
    // Enumerations come first because their type can be reported as plain int, and the integer
    // check would then let any whole number through.
    const int type = property.userType();
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        int number = 0;
        if (enumValue(enumerator, value, &number)) {
            *result = number;
            return {};
        }
        // A number outside the enumeration is a RangeError, an unknown key or any other kind of
        // value a TypeError.
        return {
            value.isNumber() ? QScriptContext::RangeError : QScriptContext::TypeError,
            QStringLiteral("%1 is no %2 (%3)").arg(shown(value), QLatin1String(enumerator.name()), keysOf(enumerator))};
    }
    if (QMetaType::typeFlags(type) & QMetaType::PointerToQObject) {
        if (scriptArgument(value, type, result))
            return {};
        // Needed only to name the class in the message; it can be null, hence the fallback name.
        const QMetaObject *wanted = QMetaType::metaObjectForType(type);
        return {QScriptContext::TypeError,
                QStringLiteral("%1 is neither null nor an object of the class %2")
                    .arg(shown(value), QLatin1String(wanted ? wanted->className() : "QObject"))};
    }
    if (isValueRecordType(type)) {
        if (scriptArgument(value, type, result))
            return {};
        return {QScriptContext::TypeError, QStringLiteral("%1 is no record of the class %2")
                                               .arg(shown(value), QLatin1String(QMetaType::typeName(type)))};
    }
    // A property of type QVariant takes whatever the script gives.
    if (type == QMetaType::QVariant) {
        *result = value.toVariant();
        return {};
    }
    double lower = 0;
    double upper = 0;
    bool upperExcluded = false;
    if (integerRange(type, &lower, &upper, &upperExcluded)) {
        const double number = value.toNumber();
        // For a uchar property 300 and 2.5 both end as RangeError, the text "5" as TypeError. At a
        // 64-bit type's upper bound the number itself is already too large.
        if (!isWholeNumber(value) || number < lower || (upperExcluded ? number >= upper : number > upper))
            return {value.isNumber() ? QScriptContext::RangeError : QScriptContext::TypeError,
                    QStringLiteral("%1 is not a whole number from %2 to %3")
                        .arg(shown(value), QString::number(lower, 'f', 0),
                             QString::number(upperExcluded ? upper - 1 : upper, 'f', 0))};
    } else if ((type == QMetaType::Double || type == QMetaType::Float) && !value.isNumber()) {
        // NaN and the infinities are numbers to the engine and pass this check.
        return {QScriptContext::TypeError, QStringLiteral("%1 is not a number").arg(shown(value))};
    } else if (type == QMetaType::Bool && !value.isBool() && !value.isNumber()) {
        // Numbers pass here and are turned into a truth value by the cast further down.
        return {QScriptContext::TypeError, QStringLiteral("%1 is neither true nor false").arg(shown(value))};
    } else if (type == QMetaType::QString && !value.isString() && !value.isNumber() && !value.isBool()) {
        return {QScriptContext::TypeError, QStringLiteral("%1 is not a text").arg(shown(value))};
    }
    // Numbers, texts, lists, dates, addresses, images, points: as the engine converts
    // them, or as a value it holds converts.
    *result = QVariant(type, nullptr);
    // The result already holds a blank value of the wanted type, and the cast fills that storage
    // in place. This needs the exact type set beforehand.
    if (qscriptvalue_cast_helper(value, type, result->data()))
        return {};
    *result = value.toVariant();
    // Second attempt, for a value that wraps a QVariant: the variant's own conversion may know a
    // way the engine does not. Other values are refused.
    if (value.isVariant() && result->convert(type))
        return {};
    return {QScriptContext::TypeError,
            QStringLiteral("%1 is no %2").arg(shown(value), QLatin1String(property.typeName()))};
}

// The value as the property takes it in `result`, else why it is refused.
WriteRefusal propertyValue(const QObject *object, const QMetaProperty &property, const QScriptValue &value,
                           QVariant *result)
{
    // The name comes from the object's actual class, which may be derived from the one declaring
    // the property.
    const QString name =
        QStringLiteral("%1.%2").arg(QLatin1String(object->metaObject()->className()), QLatin1String(property.name()));
    if (!property.isWritable())
        return {QScriptContext::TypeError, QStringLiteral("%1 is read-only").arg(name)};
    WriteRefusal refusal = converted(property, value, result);
    // The prefix goes on refusals only, since an empty message has to stay empty to mean consent.
    if (!refusal.message.isEmpty())
        refusal.message = QStringLiteral("%1: %2").arg(name, refusal.message);
    return refusal;
}

} // namespace

void writeProperty(QScriptContext *context, QObject *object, const QMetaProperty &property, const QScriptValue &value)
{
    QVariant argument;
    const WriteRefusal refusal = propertyValue(object, property, value, &argument);
    // Leaves before any write, so the property keeps its old value.
    if (!refusal.message.isEmpty()) {
        context->throwError(refusal.kind, refusal.message);
        return;
    }
    bool written = false;
    // The lambda uses local variables by reference and its outcome is read right afterwards, so
    // the call must not return while the lambda can still run. A false return means the thread was
    // not running; written tells whether the property took the value.
    if (!runInThreadOf(object, [&] { written = property.write(object, argument); }))
        context->throwError(
            QStringLiteral("%1: the thread of the object is not running").arg(QLatin1String(property.name())));
    else if (!written)
        context->throwError(QStringLiteral("%1: the value was not written").arg(QLatin1String(property.name())));
}

/*
 * Carries calls from the script's thread into the thread an object lives in. callInThreadOf()
 * tries the overloads in order, converts the script's arguments with scriptArgument() in the
 * calling thread, and runs the first overload that accepts them all through runInThreadOf(). The
 * result is turned into a script value back in the calling thread. The converters for record types
 * sit in one process-wide table without a lock, so they must not be registered while another
 * thread converts.
 */
#include "threadcall.h"

#include "threadproxy.h"

#include <QHash>
#include <QObject>
#include <QScriptContext>
#include <QScriptEngine>
#include <QThread>

bool runInThreadOf(QObject *object, const std::function<void()> &work)
{
    QThread *thread = object->thread();
    // A blocking-queued call into the own thread would wait for itself forever, so the work runs
    // directly.
    if (thread == QThread::currentThread()) {
        work();
        return true;
    }
    if (!thread || !thread->isRunning() || thread->isFinished())
        return false;
    return QMetaObject::invokeMethod(object, work, Qt::BlockingQueuedConnection);
}

static QHash<int, std::function<bool(const QScriptValue &, QVariant *)>> &valueConverters()
{
    // Built on first use, so registration works even during static initialisation.
    static QHash<int, std::function<bool(const QScriptValue &, QVariant *)>> converters;
    return converters;
}

void addValueArgumentConverter(int type, std::function<bool(const QScriptValue &, QVariant *)> convert)
{
    valueConverters().insert(type, std::move(convert));
}

bool isValueRecordType(int type)
{
    return valueConverters().contains(type);
}

bool scriptArgument(const QScriptValue &value, int type, QVariant *argument)
{
    // The parameter is itself a QVariant, so the value is wrapped once more: data() must point to
    // a QVariant.
    if (type == QMetaType::QVariant) {
        const QVariant inner = value.toVariant();
        *argument = QVariant(QMetaType::QVariant, &inner);
        return true;
    }
    if (QMetaType::typeFlags(type) & QMetaType::PointerToQObject) {
        QObject *object = nullptr;
        // Null and undefined pass as a null pointer; any other value must be an object of the
        // wanted class.
        if (!value.isNull() && !value.isUndefined()) {
            object = objectOf(value);
            const QMetaObject *wanted = QMetaType::metaObjectForType(type);
            if (!object || (wanted && !object->metaObject()->inherits(wanted)))
                return false;
        }
        *argument = QVariant(type, &object);
        return true;
    }
    const auto converter = valueConverters().constFind(type);
    if (converter != valueConverters().constEnd())
        return (*converter)(value, argument);
    QVariant variant = value.toVariant();
    // For an int parameter the text "12" becomes 12, while "abc" fails and rules the overload out.
    if (variant.userType() != type && !variant.convert(type))
        return false;
    *argument = variant;
    return true;
}

QScriptValue callInThreadOf(QObject *object, const QList<QMetaMethod> &overloads, QScriptContext *context,
                            QScriptEngine *engine)
{
    const int count = context->argumentCount();
    for (const QMetaMethod &method : overloads) {
        // QMetaMethod::invoke() takes ten arguments at most.
        if (method.parameterCount() != count || count > 10)
            continue;
        // The generic arguments only point into this storage, so it must outlive the call.
        QVector<QVariant> storage(count);
        bool converted = true;
        for (int i = 0; i < count && converted; ++i)
            converted = scriptArgument(context->argument(i), method.parameterType(i), &storage[i]);
        if (!converted)
            continue;
        QGenericArgument arguments[10];
        const QList<QByteArray> types = method.parameterTypes();
        for (int i = 0; i < count; ++i)
            arguments[i] = QGenericArgument(types.at(i).constData(), storage[i].data());
        const int returnType = method.returnType();
        QVariant returned;
        QGenericReturnArgument returnArgument;
        if (returnType != QMetaType::Void && returnType != QMetaType::UnknownType) {
            returned = QVariant(returnType, nullptr);
            returnArgument = QGenericReturnArgument(method.typeName(), returned.data());
        }
        bool invoked = false;
        // Capturing by reference works because runInThreadOf() returns only after the work is
        // done.
        const bool ran = runInThreadOf(object, [&] {
            invoked = method.invoke(object, Qt::DirectConnection, returnArgument, arguments[0], arguments[1],
                                    arguments[2], arguments[3], arguments[4], arguments[5], arguments[6],
                                    arguments[7], arguments[8], arguments[9]);
        });
        if (!ran)
            return context->throwError(QStringLiteral("%1(): the thread of the object is not running")
                                           .arg(QString::fromLatin1(method.name())));
        if (!invoked)
            return context->throwError(
                QStringLiteral("%1(): the call failed").arg(QString::fromLatin1(method.methodSignature())));
        if (!returned.isValid())
            return engine->undefinedValue();
        // Unpacks the inner variant, so the script gets the value itself.
        if (returnType == QMetaType::QVariant)
            return engine->toScriptValue(*static_cast<const QVariant *>(returned.constData()));
        return engine->toScriptValue(returned);
    }
    const QString name = overloads.isEmpty() ? QString() : QString::fromLatin1(overloads.first().name());
    return context->throwError(QScriptContext::TypeError,
                               QStringLiteral("%1(): no overload takes these %2 arguments").arg(name).arg(count));
}

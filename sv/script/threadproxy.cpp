/*
 * Lets a script use a QObject of another thread as if it were local. For each name the engine asks
 * queryProperty(), which packs the kind of member and an index into an id; property(),
 * setProperty() and propertyFlags() then act on that id. A proxy stores only a guarded pointer,
 * which target() reads afresh on each access, so a destroyed object is noticed. Property reads,
 * method calls and child searches go through the object's thread, whereas meta-object lookups
 * happen in the caller's. wrapObject() picks proxy or local wrapper, and objectOf() undoes either.
 */
#include "threadproxy.h"

#include "propertywrite.h"
#include "scriptownership.h"
#include "threadcall.h"
#include "writeguard.h"

#include <QPointer>
#include <QScriptClassPropertyIterator>
#include <QScriptContext>
#include <QScriptEngine>
#include <QSet>
#include <QThread>

namespace {

// What a member name of a proxy stands for: kind in the top byte, index below.
enum Kind : uint { PropertyMember = 1, MethodMember = 2, SpecialMember = 3, ChildMember = 4 };
constexpr uint kindOf(uint id) { return id >> 24; }
constexpr uint indexOf(uint id) { return id & 0xffffff; }
// Property 5 becomes 0x01000005, from which kindOf() gives 1 and indexOf() gives 5. The index has
// to fit into the lower 24 bits.
constexpr uint memberId(Kind kind, int index) { return (uint(kind) << 24) | uint(index); }

const QStringList &specialNames()
{
    // The position in this list travels in the id and picks the function in property(), so both
    // lists must keep the same order.
    static const QStringList names{QStringLiteral("findChild"), QStringLiteral("findChildren"),
                                   QStringLiteral("toString")};
    return names;
}

// The methods a member name calls: every public method of that name, or the one
// method of a full signature such as "openProject(QString)".
QList<QMetaMethod> methodsNamed(const QMetaObject *meta, const QString &name)
{
    QList<QMetaMethod> methods;
    const QByteArray latin = name.toLatin1();
    // The count includes inherited methods, base classes first; callInThreadOf() later tries
    // overloads in this order.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.access() == QMetaMethod::Private || method.methodType() == QMetaMethod::Constructor)
            continue;
        if (method.name() == latin || method.methodSignature() == latin)
            methods << method;
    }
    return methods;
}

// A direct child of that object name, looked up in the object's own thread, as the
// engine's own wrappers find children.
QObject *childNamed(QObject *object, const QString &name)
{
    QObject *child = nullptr;
    // When the object's thread is not running the search does not take place and the child stays
    // null, as if there were none.
    runInThreadOf(object, [&] { child = object->findChild<QObject *>(name, Qt::FindDirectChildrenOnly); });
    return child;
}

QScriptValue callMember(QScriptContext *context, QScriptEngine *engine)
{
    // Proxy and name travel in the function's own data, not in "this", so a script can keep the
    // method in a variable and call it later.
    const QScriptValue data = context->callee().data();
    QObject *object = ThreadProxyClass::target(data.property(QStringLiteral("proxy")));
    const QString name = data.property(QStringLiteral("name")).toString();
    if (!object)
        return context->throwError(QStringLiteral("%1(): the object no longer exists").arg(name));
    const QList<QMetaMethod> methods = methodsNamed(object->metaObject(), name);
    // Checked on the methods found, so both deleteLater and the full signature "deleteLater()" are
    // refused.
    for (const QMetaMethod &method : methods) {
        if (method.methodSignature() == "deleteLater()")
            return context->throwError(QStringLiteral("deleteLater(): %1").arg(deletionRefusal(engine, object)));
    }
    return callInThreadOf(object, methods, context, engine);
}

// connect(function) or connect(receiver, function); disconnect() alike.
QScriptValue joinSignal(QScriptContext *context, QScriptEngine *engine, bool join)
{
    const QScriptValue data = context->callee().data();
    QObject *object = ThreadProxyClass::target(data.property(QStringLiteral("proxy")));
    // The leading "2" is what the SIGNAL() macro puts before a signature; string-based connections
    // expect it.
    const QByteArray signal = "2" + data.property(QStringLiteral("signature")).toString().toLatin1();
    if (!object)
        return context->throwError(QStringLiteral("the object no longer exists"));
    // Stays invalid in the form with one argument, where no receiver is given.
    QScriptValue receiver;
    QScriptValue function = context->argument(0);
    if (context->argumentCount() > 1) {
        receiver = context->argument(0);
        function = context->argument(1);
        // A string names a member of the receiver, as in connect(view, "refresh").
        if (function.isString())
            function = receiver.property(function.toString());
    }
    // A call without arguments ends here too, since a missing argument reads as undefined.
    if (!function.isFunction())
        return context->throwError(QScriptContext::TypeError, QStringLiteral("the argument is not a function"));
    const bool done = join ? qScriptConnect(object, signal.constData(), receiver, function)
                           : qScriptDisconnect(object, signal.constData(), receiver, function);
    if (!done)
        return context->throwError(join ? QStringLiteral("connect() failed") : QStringLiteral("disconnect() failed"));
    return engine->undefinedValue();
}

QScriptValue connectSignal(QScriptContext *context, QScriptEngine *engine)
{
    return joinSignal(context, engine, true);
}

QScriptValue disconnectSignal(QScriptContext *context, QScriptEngine *engine)
{
    return joinSignal(context, engine, false);
}

// The names of a proxy's members: properties, then methods (once per name), then
// findChild, findChildren and toString.
class MemberIterator : public QScriptClassPropertyIterator
{
public:
    MemberIterator(const QScriptValue &object, const QStringList &names)
        : QScriptClassPropertyIterator(object), m_names(names)
    {
    }
    bool hasNext() const override { return m_position + 1 < m_names.size(); }
    void next() override { ++m_position; }
    bool hasPrevious() const override { return m_position > 0; }
    void previous() override { --m_position; }
    void toFront() override { m_position = -1; }
    void toBack() override { m_position = m_names.size(); }
    // value() yields an empty name instead of failing when the position is outside the list.
    QScriptString name() const override { return object().engine()->toStringHandle(m_names.value(m_position)); }

private:
    QStringList m_names;
    // Starts before the first name, so next() has to come before name(); m_names.size() is the
    // place behind the last one.
    int m_position = -1;
};

} // namespace

// Being a child of the engine, it is deleted along with it.
ThreadProxyClass::ThreadProxyClass(QScriptEngine *engine) : QObject(engine), QScriptClass(engine)
{
    // of() searches by this name; if the two differ, every call of of() would create another
    // instance.
    setObjectName(QStringLiteral("threadProxyClass"));
}

// One instance per engine, created on first use and found again among the engine's children.
ThreadProxyClass *ThreadProxyClass::of(QScriptEngine *engine)
{
    auto *proxyClass = engine->findChild<ThreadProxyClass *>(QStringLiteral("threadProxyClass"),
                                                           Qt::FindDirectChildrenOnly);
    return proxyClass ? proxyClass : new ThreadProxyClass(engine);
}

QScriptValue ThreadProxyClass::wrap(QObject *object)
{
    // The guarded pointer neither owns the object nor keeps it alive; once the object is
    // destroyed, target() returns null.
    return engine()->newObject(this, engine()->newVariant(QVariant::fromValue(QPointer<QObject>(object))));
}

QObject *ThreadProxyClass::target(const QScriptValue &value)
{
    // Null therefore means either "not a proxy" or "object gone"; callers cannot tell the two
    // apart.
    if (!dynamic_cast<ThreadProxyClass *>(value.scriptClass()))
        return nullptr;
    return value.data().toVariant().value<QPointer<QObject>>().data();
}

// The order of the tests settles name clashes: a property hides a method, a method hides a helper
// such as findChild, and all of them hide a child. An empty answer means the proxy does not handle
// the name. The flags passed in say which access is asked about, so the answer is masked with
// them.
QScriptClass::QueryFlags ThreadProxyClass::queryProperty(const QScriptValue &object, const QScriptString &name,
                                                         QueryFlags flags, uint *id)
{
    QObject *subject = target(object);
    if (!subject)
        return {};
    const QString text = name.toString();
    const QMetaObject *meta = subject->metaObject();
    const int property = meta->indexOfProperty(text.toLatin1().constData());
    if (property >= 0) {
        // Writes to read-only properties too, which are refused.
        *id = memberId(PropertyMember, property);
        return flags & (HandlesReadAccess | HandlesWriteAccess);
    }
    // Index 0 is a filler: property() looks the methods up again by name.
    if (!methodsNamed(meta, text).isEmpty()) {
        *id = memberId(MethodMember, 0);
        return flags & HandlesReadAccess;
    }
    const int special = specialNames().indexOf(text);
    if (special >= 0) {
        *id = memberId(SpecialMember, special);
        return flags & HandlesReadAccess;
    }
    // Comes last because, unlike the tests before it, it has to enter the object's thread and wait
    // there.
    if (!text.isEmpty() && childNamed(subject, text)) {
        *id = memberId(ChildMember, 0);
        return flags & HandlesReadAccess;
    }
    return {};
}

QScriptValue ThreadProxyClass::property(const QScriptValue &object, const QScriptString &name, uint id)
{
    QObject *subject = target(object);
    // The object can vanish between the query and this read.
    if (!subject)
        return engine()->undefinedValue();
    switch (kindOf(id)) {
    case PropertyMember: {
        const QMetaProperty property = subject->metaObject()->property(int(indexOf(id)));
        QVariant value;
        // If the thread is not running nothing is read and the value stays invalid.
        runInThreadOf(subject, [&] { value = property.read(subject); });
        // Enumerations as their numbers, to compare with the constructors' values.
        if (property.isEnumType())
            return QScriptValue(engine(), value.toInt());
        return engine()->toScriptValue(value);
    }
    case MethodMember: {
        // A new function is made on each read, so two reads of the same method give different
        // script objects.
        QScriptValue data = engine()->newObject();
        data.setProperty(QStringLiteral("proxy"), object);
        data.setProperty(QStringLiteral("name"), name.toString());
        QScriptValue function = engine()->newFunction(callMember);
        function.setData(data);
        // Not empty, since queryProperty() handed out this id only after finding a method of that
        // name.
        const QList<QMetaMethod> methods = methodsNamed(subject->metaObject(), name.toString());
        // The first match decides, and connect() is tied to its signature. For another overload of
        // a signal the script has to use the full signature as the member name.
        if (methods.first().methodType() == QMetaMethod::Signal) {
            QScriptValue signalData = engine()->newObject();
            signalData.setProperty(QStringLiteral("proxy"), object);
            signalData.setProperty(QStringLiteral("signature"),
                                   QString::fromLatin1(methods.first().methodSignature()));
            QScriptValue connect = engine()->newFunction(connectSignal);
            connect.setData(signalData);
            QScriptValue disconnect = engine()->newFunction(disconnectSignal);
            disconnect.setData(signalData);
            function.setProperty(QStringLiteral("connect"), connect);
            function.setProperty(QStringLiteral("disconnect"), disconnect);
        }
        return function;
    }
    case SpecialMember: {
        static const QScriptEngine::FunctionSignature functions[] = {scriptFindChild, scriptFindChildren,
                                                                     scriptObjectToString};
        return engine()->newFunction(functions[indexOf(id)]);
    }
    case ChildMember:
        // Looked up again by name; a child that has gone in the meantime comes out as null.
        return wrapObject(engine(), childNamed(subject, name.toString()));
    }
    return engine()->undefinedValue();
}

void ThreadProxyClass::setProperty(QScriptValue &object, const QScriptString &, uint id, const QScriptValue &value)
{
    QObject *subject = target(object);
    // Read-only properties arrive here as well, because queryProperty() claims writes to them;
    // writeProperty() deals with them.
    if (!subject || kindOf(id) != PropertyMember)
        return;
    writeProperty(engine()->currentContext(), subject, subject->metaObject()->property(int(indexOf(id))), value);
}

QScriptValue::PropertyFlags ThreadProxyClass::propertyFlags(const QScriptValue &object, const QScriptString &,
                                                            uint id)
{
    QObject *subject = target(object);
    // Only a writable property of a living object escapes ReadOnly; methods, helpers and children
    // are fixed.
    if (subject && kindOf(id) == PropertyMember && subject->metaObject()->property(int(indexOf(id))).isWritable())
        return QScriptValue::Undeletable;
    return QScriptValue::ReadOnly | QScriptValue::Undeletable;
}

QScriptClassPropertyIterator *ThreadProxyClass::newIterator(const QScriptValue &object)
{
    QStringList names;
    if (QObject *subject = target(object)) {
        const QMetaObject *meta = subject->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        // Overloads share a name, and the set lists it once, at its first occurrence.
        QSet<QString> seen;
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.access() == QMetaMethod::Private)
                continue;
            const QString methodName = QString::fromLatin1(method.name());
            if (!seen.contains(methodName)) {
                seen.insert(methodName);
                names << methodName;
            }
        }
    }
    // Added even when the object is gone, so a dead proxy lists just these. Children are not
    // listed, though they can be read by name.
    names << specialNames();
    return new MemberIterator(object, names);
}

QScriptValue wrapObject(QScriptEngine *engine, QObject *object)
{
    if (!object)
        return engine->nullValue();
    // Decided once, when wrapping: moving the object to another thread later does not change the
    // kind of wrapper a script already holds.
    if (object->thread() != engine->thread())
        return ThreadProxyClass::of(engine)->wrap(object);
    // With QtOwnership the script's garbage collector never deletes the object.
    return guardWrites(engine, engine->newQObject(object, QScriptEngine::QtOwnership, scriptWrapOptions));
}

// Each wrapper kind is tried in turn, ending with the engine's plain one; null when the value
// stands for no object.
QObject *objectOf(const QScriptValue &value)
{
    if (QObject *proxied = ThreadProxyClass::target(value))
        return proxied;
    if (QObject *guarded = guardedObject(value))
        return guarded;
    return value.toQObject();
}

static QScriptValue findChildren(QScriptContext *context, QScriptEngine *engine, bool all)
{
    QObject *object = objectOf(context->thisObject());
    if (!object)
        return context->throwError(QStringLiteral("the object no longer exists"));
    // Without an argument the name is a null string, which matches children of any name.
    const QString name = context->argumentCount() > 0 ? context->argument(0).toString() : QString();
    QList<QObject *> found;
    // Searches all levels, unlike childNamed(). Only pointers are collected in the object's
    // thread; the script values are built afterwards in the caller's, where the engine is used.
    runInThreadOf(object, [&] {
        if (all)
            found = object->findChildren<QObject *>(name);
        else if (QObject *child = object->findChild<QObject *>(name))
            found << child;
    });
    // No match gives null here, but an empty array for findChildren().
    if (!all)
        return found.isEmpty() ? engine->nullValue() : wrapObject(engine, found.first());
    QScriptValue array = engine->newArray(uint(found.size()));
    for (int i = 0; i < found.size(); ++i)
        array.setProperty(quint32(i), wrapObject(engine, found.at(i)));
    return array;
}

QScriptValue scriptFindChild(QScriptContext *context, QScriptEngine *engine)
{
    return findChildren(context, engine, false);
}

QScriptValue scriptFindChildren(QScriptContext *context, QScriptEngine *engine)
{
    return findChildren(context, engine, true);
}

QScriptValue scriptObjectToString(QScriptContext *context, QScriptEngine *)
{
    QObject *object = objectOf(context->thisObject());
    if (!object)
        return QStringLiteral("null");
    QString name;
    // Only the object name needs the trip; the class name is constant data. If the thread is not
    // running the name stays empty.
    runInThreadOf(object, [&] { name = object->objectName(); });
    // Gives text like Site(name = "north"). Both parts are filled in by one arg() call, so a "%2"
    // within the first is not taken for a placeholder.
    return QStringLiteral("%1(name = \"%2\")").arg(QString::fromLatin1(object->metaObject()->className()), name);
}

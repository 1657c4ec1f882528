#include "scriptglobals.h"

#include "threadcall.h"
#include "threadproxy.h"

#include <QCoreApplication>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValueIterator>

namespace {

// The names of every property of the value and of each object on its prototype
// chain, nearest first.
QScriptValue describe(QScriptContext *context, QScriptEngine *engine)
{
    QScriptValue names = engine->newArray();
    quint32 count = 0;
    for (QScriptValue object = context->argument(0); object.isObject(); object = object.prototype()) {
        QScriptValueIterator it(object);
        while (it.hasNext()) {
            it.next();
            names.setProperty(count++, it.name());
        }
    }
    return names;
}

QScriptValue dumpInfo(QScriptContext *context, QScriptEngine *engine)
{
    if (QObject *object = objectOf(context->argument(0)))
        runInThreadOf(object, [object] { object->dumpObjectInfo(); });
    return engine->undefinedValue();
}

QScriptValue dumpTree(QScriptContext *context, QScriptEngine *engine)
{
    if (QObject *object = objectOf(context->argument(0)))
        runInThreadOf(object, [object] { object->dumpObjectTree(); });
    return engine->undefinedValue();
}

// Getter and setter: an assigned array replaces the library paths.
QScriptValue libraryPaths(QScriptContext *context, QScriptEngine *engine)
{
    if (context->argumentCount() == 1)
        QCoreApplication::setLibraryPaths(context->argument(0).toVariant().toStringList());
    return qScriptValueFromSequence(engine, QCoreApplication::libraryPaths());
}

QScriptValue exitApplication(QScriptContext *context, QScriptEngine *engine)
{
    QCoreApplication::exit(context->argument(0).toInt32());
    return engine->undefinedValue();
}

// The extension's result: undefined, or the engine's error value for one that cannot
// be imported, which is returned rather than thrown.
QScriptValue importExtension(QScriptContext *context, QScriptEngine *engine)
{
    if (context->argumentCount() != 1)
        return context->throwError(QStringLiteral("svApp.import() requires exactly one argument"));
    const QScriptValue result = engine->importExtension(context->argument(0).toString());
    if (engine->hasUncaughtException())
        engine->clearExceptions();
    return result;
}

QScriptValue importedExtensions(QScriptContext *, QScriptEngine *engine)
{
    return qScriptValueFromSequence(engine, engine->importedExtensions());
}

QScriptValue availableExtensions(QScriptContext *, QScriptEngine *engine)
{
    return qScriptValueFromSequence(engine, engine->availableExtensions());
}

// A named child, found when read, so that one created or deleted later reads right.
QScriptValue namedChild(QScriptContext *context, QScriptEngine *engine)
{
    QObject *parent = objectOf(context->thisObject());
    const QString name = context->callee().data().toString();
    QObject *child = parent ? parent->findChild<QObject *>(name, Qt::FindDirectChildrenOnly) : nullptr;
    return child ? wrapObject(engine, child) : engine->undefinedValue();
}

// Getter and setter of a read-only property: reading calls the getter, assigning
// throws.
QScriptValue readOnlyAccessor(QScriptContext *context, QScriptEngine *)
{
    const QScriptValue data = context->callee().data();
    if (context->argumentCount() > 0)
        return context->throwError(
            QScriptContext::TypeError,
            QStringLiteral("%1 is read-only").arg(data.property(QStringLiteral("name")).toString()));
    QScriptValue getter = data.property(QStringLiteral("getter"));
    return getter.call(context->thisObject());
}

// A property of `object` that reads as `getter` gives and refuses assignments with
// a TypeError naming it as `shownName`. (The engine corrupts a property that has a
// getter and no setter when it is assigned, and crashes at its next use.)
void setReadOnlyAccessor(QScriptEngine *engine, QScriptValue object, const QString &name, const QString &shownName,
                         const QScriptValue &getter)
{
    QScriptValue data = engine->newObject();
    data.setProperty(QStringLiteral("getter"), getter);
    data.setProperty(QStringLiteral("name"), shownName);
    QScriptValue accessor = engine->newFunction(readOnlyAccessor);
    accessor.setData(data);
    object.setProperty(name, accessor, QScriptValue::PropertyGetter | QScriptValue::PropertySetter);
}

// The model root's services answer to their object names ("sv.defaults",
// "sv.repobridge1"), as children do on the engine's own wrappers; ours exclude
// children, so that every object a script reaches comes through wrapObject().
void addNamedChildren(QScriptEngine *engine, QScriptValue wrapper, const QObject *object)
{
    for (const QObject *child : object->children()) {
        const QString name = child->objectName();
        if (name.isEmpty() || wrapper.property(name).isValid())
            continue;
        QScriptValue getter = engine->newFunction(namedChild);
        getter.setData(name);
        setReadOnlyAccessor(engine, wrapper, name, QStringLiteral("sv.") + name, getter);
    }
}

} // namespace

void addScriptGlobals(QScriptEngine *engine, QObject *model)
{
    // The engine's own global object keeps no property read-only: ours is an object
    // in front of it, with the standard objects reached through its prototype.
    QScriptValue global = engine->newObject();
    global.setPrototype(engine->globalObject());
    engine->setGlobalObject(global);
    global.setProperty(QStringLiteral("describe"), engine->newFunction(describe));
    global.setProperty(QStringLiteral("qobjectDumpInfo"), engine->newFunction(dumpInfo));
    global.setProperty(QStringLiteral("qobjectDumpTree"), engine->newFunction(dumpTree));

    QScriptValue app = engine->newObject();
    app.setProperty(QStringLiteral("libraryPaths"), engine->newFunction(libraryPaths),
                    QScriptValue::PropertyGetter | QScriptValue::PropertySetter);
    app.setProperty(QStringLiteral("exit"), engine->newFunction(exitApplication), QScriptValue::ReadOnly);
    app.setProperty(QStringLiteral("import"), engine->newFunction(importExtension), QScriptValue::ReadOnly);
    setReadOnlyAccessor(engine, app, QStringLiteral("importedExtensions"), QStringLiteral("svApp.importedExtensions"),
                        engine->newFunction(importedExtensions));
    setReadOnlyAccessor(engine, app, QStringLiteral("availableExtensions"), QStringLiteral("svApp.availableExtensions"),
                        engine->newFunction(availableExtensions));
    global.setProperty(QStringLiteral("svApp"), app, QScriptValue::ReadOnly);
    QScriptValue sv = wrapObject(engine, model);
    addNamedChildren(engine, sv, model);
    global.setProperty(QStringLiteral("sv"), sv, QScriptValue::ReadOnly);
}

/*
 * Decides which objects a script may delete and enforces it on the wrappers' shared prototype.
 * markScriptCreated() enters an object in a set that belongs to the engine and dies with it;
 * deletionRefusal() tests thread, set and parent, and checkedDeleteLater() throws its text as a
 * script error or schedules the deletion.
 */
#include "scriptownership.h"

#include "threadproxy.h"

#include <QScriptContext>
#include <QThread>

namespace {

// The objects the engine's scripts created that still exist.
class ScriptCreations : public QObject
{
public:
    static ScriptCreations *of(QScriptEngine *engine)
    {
        // The class has no Q_OBJECT, so the name does the matching: no other direct child of the
        // engine may use it.
        auto *creations = engine->findChild<ScriptCreations *>(QStringLiteral("scriptCreations"),
                                                                Qt::FindDirectChildrenOnly);
        return creations ? creations : new ScriptCreations(engine);
    }

    void add(QObject *object)
    {
        if (m_objects.contains(object))
            return;
        m_objects.insert(object);
        // A stale address could later be that of a program object, which would then pass as the
        // script's own.
        connect(object, &QObject::destroyed, this, [this, object] { m_objects.remove(object); });
    }
    bool contains(const QObject *object) const { return m_objects.contains(const_cast<QObject *>(object)); }

private:
    explicit ScriptCreations(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("scriptCreations")); }

    QSet<QObject *> m_objects;
};

QString describeObject(const QObject *object)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(object->metaObject()->className()), object->objectName());
}

QScriptValue checkedDeleteLater(QScriptContext *context, QScriptEngine *engine)
{
    QObject *object = objectOf(context->thisObject());
    if (!object)
        return context->throwError(QStringLiteral("deleteLater(): the object no longer exists"));
    const QString refusal = deletionRefusal(engine, object);
    if (!refusal.isEmpty())
        return context->throwError(QStringLiteral("deleteLater(): %1").arg(refusal));
    // Takes effect when control returns to the event loop, so the running script can still use the
    // object until then.
    object->deleteLater();
    return engine->undefinedValue();
}

} // namespace

void markScriptCreated(QScriptEngine *engine, QObject *object)
{
    ScriptCreations::of(engine)->add(object);
}

QString deletionRefusal(QScriptEngine *engine, const QObject *object)
{
    if (object->thread() != engine->thread() || !ScriptCreations::of(engine)->contains(object))
        return QStringLiteral("%1 belongs to the program; a script may delete only objects it created")
            .arg(describeObject(object));
    // Tested at each call, as a parent can come and go: a marked object made with a parent is
    // refused here, and allowed once its parent is null.
    if (const QObject *holder = object->parent())
        return QStringLiteral("%1 is held by %2; a script may delete only objects nobody else holds")
            .arg(describeObject(object), describeObject(holder));
    return QString();
}

QScriptValue objectPrototype(QScriptEngine *engine)
{
    // Serves only to get a wrapper whose prototype can be read. QtOwnership keeps the engine from
    // deleting this stack object.
    QObject probe;
    return engine->newQObject(&probe, QScriptEngine::QtOwnership, scriptWrapOptions).prototype();
}

void installDeletionGuard(QScriptEngine *engine)
{
    QScriptValue prototype = objectPrototype(engine);
    const QScriptValue::PropertyFlags fixed = QScriptValue::ReadOnly | QScriptValue::Undeletable;
    // QtScript also reaches a slot by its full signature, as in obj["deleteLater()"], so both
    // spellings get the check. The flags stop scripts from replacing or removing it.
    for (const char *name : {"deleteLater", "deleteLater()"})
        prototype.setProperty(QLatin1String(name), engine->newFunction(checkedDeleteLater), fixed);
    prototype.setProperty(QStringLiteral("findChild"), engine->newFunction(scriptFindChild), fixed);
    prototype.setProperty(QStringLiteral("findChildren"), engine->newFunction(scriptFindChildren), fixed);
    prototype.setProperty(QStringLiteral("toString"), engine->newFunction(scriptObjectToString), fixed);
}

#include "writeguard.h"

#include "propertywrite.h"

#include <QMetaProperty>
#include <QScriptClass>
#include <QScriptEngine>

namespace {

// The guards' class: it takes the writes of the guarded object's properties and
// leaves every read to the prototype, the engine's wrapper.
class WriteGuardClass : public QObject, public QScriptClass
{
public:
    // Made once per engine, as its child.
    static WriteGuardClass *of(QScriptEngine *engine)
    {
        auto *guardClass =
            engine->findChild<WriteGuardClass *>(QStringLiteral("writeGuardClass"), Qt::FindDirectChildrenOnly);
        return guardClass ? guardClass : new WriteGuardClass(engine);
    }

    QueryFlags queryProperty(const QScriptValue &object, const QScriptString &name, QueryFlags flags, uint *id) override
    {
        if (!(flags & HandlesWriteAccess))
            return {};
        const QObject *subject = guardedObject(object);
        // A write to an object that is gone is refused too.
        const int index = subject ? subject->metaObject()->indexOfProperty(name.toString().toLatin1().constData()) : 0;
        if (index < 0)
            return {};
        *id = uint(index);
        return HandlesWriteAccess;
    }

    void setProperty(QScriptValue &object, const QScriptString &name, uint id, const QScriptValue &value) override
    {
        QObject *subject = guardedObject(object);
        if (!subject) {
            engine()->currentContext()->throwError(
                QStringLiteral("%1: the object no longer exists").arg(name.toString()));
            return;
        }
        writeProperty(engine()->currentContext(), subject, subject->metaObject()->property(int(id)), value);
    }

    QString name() const override { return QStringLiteral("WriteGuard"); }

private:
    explicit WriteGuardClass(QScriptEngine *engine) : QObject(engine), QScriptClass(engine)
    {
        setObjectName(QStringLiteral("writeGuardClass"));
    }
};

bool isGuard(const QScriptValue &value)
{
    return dynamic_cast<WriteGuardClass *>(value.scriptClass()) != nullptr;
}

} // namespace

QScriptValue guardWrites(QScriptEngine *engine, const QScriptValue &wrapper)
{
    if (!wrapper.isQObject())
        return wrapper;
    QScriptValue guard = wrapper.data();
    if (isGuard(guard))
        return guard;
    guard = engine->newObject(WriteGuardClass::of(engine), wrapper);
    guard.setPrototype(wrapper);
    // The wrapper is the engine's one for the object: the same guard each time.
    QScriptValue kept = wrapper;
    kept.setData(guard);
    return guard;
}

QObject *guardedObject(const QScriptValue &value)
{
    return isGuard(value) ? value.data().toQObject() : nullptr;
}

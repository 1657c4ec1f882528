#pragma once

#include <QObject>
#include <QScriptClass>
#include <QScriptValue>

class QScriptContext;

// Script access to an object that lives in another thread than the engine (the
// worker's Manager, Devices, Surveyor and agent protocol objects). Reading or writing
// a property, calling a slot or invokable method, and findChild/findChildren run in
// the object's own thread while the script waits for the answer (blocking-queued
// invocation); never as a direct call across threads. A write passes the checks of
// propertywrite.h first. A direct child is reached by its object name, as on the
// engine's own wrappers (sv.worker.manager). A signal's connect() and disconnect()
// join a script function to it through a queued connection.
class ThreadProxyClass : public QObject, public QScriptClass
{
    Q_OBJECT
public:
    // Made once per engine, as its child.
    static ThreadProxyClass *of(QScriptEngine *engine);

    QScriptValue wrap(QObject *object);
    // The object behind a proxy value, else null (also once the object is gone).
    static QObject *target(const QScriptValue &value);

    QueryFlags queryProperty(const QScriptValue &object, const QScriptString &name, QueryFlags flags,
                             uint *id) override;
    QScriptValue property(const QScriptValue &object, const QScriptString &name, uint id) override;
    void setProperty(QScriptValue &object, const QScriptString &name, uint id, const QScriptValue &value) override;
    QScriptValue::PropertyFlags propertyFlags(const QScriptValue &object, const QScriptString &name,
                                              uint id) override;
    QScriptClassPropertyIterator *newIterator(const QScriptValue &object) override;
    QString name() const override { return QStringLiteral("ThreadProxy"); }

private:
    explicit ThreadProxyClass(QScriptEngine *engine);
};

// The script value of an object: null for none, a proxy for an object of another
// thread, otherwise the guard of the engine's own wrapper (see writeguard.h; not
// owned by the engine).
QScriptValue wrapObject(QScriptEngine *engine, QObject *object);
// The object a script value stands for (a wrapper, its guard or a proxy), else null.
QObject *objectOf(const QScriptValue &value);

// findChild(name) and findChildren(name) of the object a script calls them on (a
// wrapper or a proxy), searched in the object's thread; what they find is wrapped
// by wrapObject().
QScriptValue scriptFindChild(QScriptContext *context, QScriptEngine *engine);
QScriptValue scriptFindChildren(QScriptContext *context, QScriptEngine *engine);
// toString() of the object a script calls it on: its class and object name, as
// 'Project(name = "project")'; "null" once the object is gone.
QScriptValue scriptObjectToString(QScriptContext *context, QScriptEngine *engine);

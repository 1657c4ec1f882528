#include "scripttypes.h"

#include "scriptownership.h"
#include "threadcall.h"
#include "threadproxy.h"
#include "writeguard.h"

#include "agentproto/ambclient.h"
#include "agentproto/ambclientrequest.h"
#include "agentproto/ambclientstate.h"
#include "agentproto/ambclientstaterequest.h"
#include "agentproto/ambmessage.h"
#include "agentproto/ambprotocol.h"
#include "agentproto/ambreleaserequest.h"
#include "agentproto/ambreserverequest.h"
#include "agentproto/ambsocket.h"
#include "agentproto/ambstatus.h"
#include "agentproto/ambstatusrequest.h"
#include "agentproto/endptarxentry.h"
#include "agentproto/flow.h"
#include "agentproto/packetwriter.h"
#include "app/clientbridge.h"
#include "app/devicebridge.h"
#include "app/internal.h"
#include "app/model.h"
#include "app/survey.h"
#include "app/worker.h"
#include "base/notice.h"
#include "base/noticelogger.h"
#include "document/accesspoint.h"
#include "document/area.h"
#include "document/config.h"
#include "document/devicerecord.h"
#include "document/element.h"
#include "document/feedback.h"
#include "document/location.h"
#include "document/measurement.h"
#include "document/metricconfig.h"
#include "document/project.h"
#include "document/quantity.h"
#include "document/result.h"
#include "document/site.h"
#include "document/station.h"
#include "engine/client.h"
#include "engine/device.h"
#include "engine/flowmanager.h"
#include "engine/manager.h"
#include "engine/surveyor.h"
#include "heatmap/heatvorn.h"
#include "report/analysis.h"
#include "survey/mockdata.h"

#include <QHash>
#include <QMetaEnum>
#include <QScriptContext>
#include <QScriptEngine>
#include <QSet>

#include <array>
#include <type_traits>
#include <utility>

namespace {

template <class T>
QScriptValue pointerToScript(QScriptEngine *engine, T *const &object)
{
    return wrapObject(engine, object);
}

template <class T>
void pointerFromScript(const QScriptValue &value, T *&object)
{
    object = qobject_cast<T *>(objectOf(value));
}

// A record becomes a new copy of itself, which the script may delete and the engine
// collects once unreachable, unless the program has taken it over as a child.
template <class T>
QScriptValue valueToScript(QScriptEngine *engine, const T &value)
{
    auto *copy = new T(value);
    markScriptCreated(engine, copy);
    return guardWrites(engine, engine->newQObject(copy, QScriptEngine::AutoOwnership, scriptWrapOptions));
}

// Only a wrapped record of the same class is copied; anything else leaves the
// target as it was.
template <class T>
void valueFromScript(const QScriptValue &value, T &target)
{
    if (T *record = qobject_cast<T *>(objectOf(value)))
        target = *record;
}

template <class T>
void registerPointer(QScriptEngine *engine)
{
    qScriptRegisterMetaType<T *>(engine, pointerToScript<T>, pointerFromScript<T>);
}

template <class T>
void registerValue(QScriptEngine *engine)
{
    qScriptRegisterMetaType<T>(engine, valueToScript<T>, valueFromScript<T>);
    registerPointer<T>(engine);
    addValueArgumentConverter(qMetaTypeId<T>(), [](const QScriptValue &value, QVariant *argument) {
        T *record = qobject_cast<T *>(objectOf(value));
        if (!record)
            return false;
        *argument = QVariant::fromValue(T(*record));
        return true;
    });
}

template <class... T>
void registerPointers(QScriptEngine *engine)
{
    (registerPointer<T>(engine), ...);
}

template <class... T>
void registerValues(QScriptEngine *engine)
{
    (registerValue<T>(engine), ...);
}

// Properties name their lists by these aliases, so each alias is a meta-type name too.
template <class L>
void registerList(QScriptEngine *engine, const char *alias)
{
    qScriptRegisterSequenceMetaType<L>(engine);
    qRegisterMetaType<L>(alias);
}

#define SV_REGISTER_LISTS(engine, ...) registerLists<__VA_ARGS__>(engine, #__VA_ARGS__)

template <class... L>
void registerLists(QScriptEngine *engine, const char *aliases)
{
    const QList<QByteArray> names = QByteArray(aliases).replace(' ', "").split(',');
    int i = 0;
    (registerList<L>(engine, names.at(i++).constData()), ...);
}

// new T(parent): with `new` the object becomes `this`; as a plain call its wrapper
// takes the constructor's prototype. The engine owns it only while it has no parent.
template <class T>
QScriptValue construct(QScriptContext *context, QScriptEngine *engine)
{
    QObject *parent = context->argumentCount() > 0 ? objectOf(context->argument(0)) : nullptr;
    if (parent && parent->thread() != engine->thread())
        return context->throwError(
            QStringLiteral("%1: the parent lives in another thread").arg(QString::fromLatin1(T::staticMetaObject.className())));
    T *object = new T(parent);
    markScriptCreated(engine, object);
    if (context->isCalledAsConstructor())
        return guardWrites(
            engine, engine->newQObject(context->thisObject(), object, QScriptEngine::AutoOwnership, scriptWrapOptions));
    QScriptValue wrapper = engine->newQObject(object, QScriptEngine::AutoOwnership, scriptWrapOptions);
    wrapper.setPrototype(context->callee().property(QStringLiteral("prototype")));
    return guardWrites(engine, wrapper);
}

// The engine shows a class's own enumerations on its constructor; those it takes
// from a gadget base (the device states) are set on it the same way.
void addEnumerators(QScriptValue constructor, const QMetaObject *meta)
{
    for (int i = meta->enumeratorOffset(); i < meta->enumeratorCount(); ++i) {
        const QMetaEnum enumerator = meta->enumerator(i);
        for (int k = 0; k < enumerator.keyCount(); ++k)
            constructor.setProperty(QString::fromLatin1(enumerator.key(k)), enumerator.value(k),
                                    QScriptValue::ReadOnly | QScriptValue::Undeletable);
    }
}

template <class T>
void addConstructor(QScriptEngine *engine)
{
    const QMetaObject *meta = &T::staticMetaObject;
    QScriptValue constructor = engine->newQMetaObject(meta, engine->newFunction(construct<T>));
    if constexpr (std::is_base_of_v<DeviceStates, T>)
        addEnumerators(constructor, &DeviceStates::staticMetaObject);
    // What is made offers what every other object offers (the checked deleteLater()).
    constructor.property(QStringLiteral("prototype")).setPrototype(objectPrototype(engine));
    engine->globalObject().setProperty(QString::fromLatin1(meta->className()), constructor);
}

template <class... T>
void addConstructors(QScriptEngine *engine)
{
    (addConstructor<T>(engine), ...);
}

QScriptValue anyObjectToScript(QScriptEngine *engine, QObject *const &object)
{
    return wrapObject(engine, object);
}

void anyObjectFromScript(const QScriptValue &value, QObject *&object)
{
    object = objectOf(value);
}

// A pointer type the program does not name here goes to scripts through
// wrapObject() too, never as the engine's own wrapper, which offers deleteLater()
// and child objects.
QScriptValue knownPointerToScript(QScriptEngine *engine, const void *pointer)
{
    return wrapObject(engine, *static_cast<QObject *const *>(pointer));
}

// From scripts it comes through objectOf(), which sees through guards and proxies,
// and only as an object of its class, else null. The engine's conversion functions
// are not told the type they convert to: each type gets a function of its own from
// a fixed set, which reads the type from its place in a table.
constexpr std::size_t knownPointerPlaces = 512;
std::array<int, knownPointerPlaces> knownPointerTypes;

template <std::size_t Place>
void knownPointerFromScript(const QScriptValue &value, void *pointer)
{
    QObject *object = objectOf(value);
    const QMetaObject *wanted = QMetaType::metaObjectForType(knownPointerTypes[Place]);
    *static_cast<QObject **>(pointer) = object && wanted && object->metaObject()->inherits(wanted) ? object : nullptr;
}

template <std::size_t... Place>
constexpr std::array<QScriptEngine::DemarshalFunction, sizeof...(Place)>
knownPointerConverters(std::index_sequence<Place...>)
{
    return {&knownPointerFromScript<Place>...};
}

// The conversion from scripts of the type, null when the table is full.
QScriptEngine::DemarshalFunction knownPointerFromScriptOf(int type)
{
    static const auto converters = knownPointerConverters(std::make_index_sequence<knownPointerPlaces>());
    static QHash<int, std::size_t> places;
    auto place = places.constFind(type);
    if (place == places.constEnd()) {
        if (std::size_t(places.size()) == knownPointerPlaces)
            return nullptr;
        const std::size_t next = std::size_t(places.size());
        knownPointerTypes[next] = type;
        place = places.insert(type, next);
    }
    return converters[*place];
}

// Registers the meta-types of the object pointers that the properties of `meta`
// hold, and of theirs in turn: a property's type is otherwise registered only when
// it is first read.
void registerPropertyTypes(const QMetaObject *meta, QSet<const QMetaObject *> *seen)
{
    if (!meta || seen->contains(meta))
        return;
    seen->insert(meta);
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const int type = meta->property(i).userType();
        if (type != QMetaType::UnknownType && (QMetaType::typeFlags(type) & QMetaType::PointerToQObject))
            registerPropertyTypes(QMetaType::metaObjectForType(type), seen);
    }
}

void registerKnownPointers(QScriptEngine *engine)
{
    QSet<const QMetaObject *> seen;
    registerPropertyTypes(&Model::staticMetaObject, &seen);
    for (int type = QMetaType::User; QMetaType::isRegistered(type); ++type) {
        if (QMetaType::typeFlags(type) & QMetaType::PointerToQObject)
            registerPropertyTypes(QMetaType::metaObjectForType(type), &seen);
    }
    for (int type = QMetaType::User; QMetaType::isRegistered(type); ++type) {
        if (QMetaType::typeFlags(type) & QMetaType::PointerToQObject)
            qScriptRegisterMetaType_helper(engine, type, knownPointerToScript, knownPointerFromScriptOf(type),
                                           QScriptValue());
    }
}

} // namespace

void registerScriptTypes(QScriptEngine *engine)
{
    // Any object, whatever the declared type, still reaches scripts through a proxy
    // when it lives in another thread.
    // The named types below replace these conversions with their own.
    registerKnownPointers(engine);
    qScriptRegisterMetaType<QObject *>(engine, anyObjectToScript, anyObjectFromScript);
    registerValues<AccessPoint, Location, Measurement, MockData, Notice, Quantity, AmbStatus, AmbClient,
                   AmbClientState, AmbMessage>(engine);
    registerPointers<Analysis, Area, Client, ClientBridge, Config, Device, DeviceBridge, Element, EndptArxEntry,
                     Feedback, Flow, FlowManager, HeatVorn, Internal, Manager, MetricConfig, MetricLevel,
                     NoticeLogger, Notifications, PacketWriter, Project, Result, Site, Survey, Surveyor,
                     AmbClientRequest, AmbClientStateRequest, AmbProtocol, AmbReleaseRequest, AmbReserveRequest,
                     AmbSocket, AmbStatusRequest, Worker>(engine);
    // The project's device records and an assessment's stations, which scripts reach too.
    registerPointers<DeviceRecord, Station>(engine);
    SV_REGISTER_LISTS(engine, IntList, AccessPointList, AccessPointValues, AreaList, ClientList, ClientBridgeList,
                      ConfigList, DeviceList, DeviceBridgeList, FlowList, ElementList, HeatVornList, LocationList,
                      MetricConfigList, MetricLevelList, MeasurementList, MeasurementValues, ResultList, SiteList,
                      DeviceRecordList);
}

void addScriptConstructors(QScriptEngine *engine)
{
    addConstructors<AccessPoint, Client, Device, EndptArxEntry, Flow, FlowManager, Location, Measurement, MockData,
                    Notice, Quantity, Result, PacketWriter, AmbClient, AmbClientRequest, AmbClientState,
                    AmbClientStateRequest, AmbMessage, AmbProtocol, AmbReleaseRequest, AmbReserveRequest, AmbSocket,
                    AmbStatus, AmbStatusRequest>(engine);
}

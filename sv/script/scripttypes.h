#pragma once

#include <QList>

class AccessPoint;
class ClientBridge;
class Flow;
class MetricConfig;
class QScriptEngine;

// Lists the program's records and objects travel in, where no part names them.
using AccessPointValues = QList<AccessPoint>;
using ClientBridgeList = QList<ClientBridge *>;
using FlowList = QList<Flow *>;
using MetricConfigList = QList<MetricConfig *>;

// Gives the engine its conversions of the program's value records (as values and as
// pointers), of its objects (as pointers) and of their lists; objects of another
// thread become thread proxies.
void registerScriptTypes(QScriptEngine *engine);

// Puts a constructor, named as its class, on the global object for each class that
// scripts may create.
void addScriptConstructors(QScriptEngine *engine);

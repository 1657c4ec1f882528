#pragma once

class QMetaProperty;
class QObject;
class QScriptContext;
class QScriptValue;

// A script's assignment to a property of a program object: the value is written in
// the object's thread when it is of the property's type, else refused with a script
// exception (TypeError, RangeError for numbers out of range) and the property keeps
// its value. The engine on its own would write whatever it made of the value: a
// number that is none of an enumeration's values (a value the property's type
// cannot hold), null for an object of another class or for a number, a blank record
// for something that is no record, a number wrapped round into an integer's range.
// Refused: any value for a read-only property; for an enumeration a number or key
// that is none of its values (for flags, no combination of them); for an object
// pointer anything but null, undefined and objects of the property's class; for a
// record anything but a record of its class; for integers anything but whole
// numbers within the type's range; for other numbers anything but numbers; for a
// truth value anything but true, false and numbers; for a text null, undefined and
// objects; for other types what the engine cannot convert.
void writeProperty(QScriptContext *context, QObject *object, const QMetaProperty &property, const QScriptValue &value);

#pragma once

#include <QMetaEnum>
#include <QString>
#include <QStringView>

// Enumerations stored in files are written as their meta-object key texts and read
// back by key, exactly: unlike QMetaEnum::keyToValue, "Class::Key" is no key.

template <typename E>
QString enumKey(int value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(value));
}

// The value of `key`, or `fallback` when the text is no key of E.
template <typename E>
int enumValue(QStringView key, int fallback = -1)
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (key == QLatin1String(meta.key(i)))
            return meta.value(i);
    }
    return fallback;
}

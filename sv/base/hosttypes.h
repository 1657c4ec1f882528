#pragma once

#include <QStringList>

// The host types every configuration knows, in the order they are listed:
// "Laptop", "Smartphone", "Patient Monitor", "Scanner", "VoFi", "Ecosystem Laptop",
// "Ecosystem Smartphone".
const QStringList &builtInHostTypes();

// Every reader of a stored host type takes the legacy "PDA" as "Smartphone".
QString currentHostTypeName(const QString &storedHostType);

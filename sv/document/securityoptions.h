#pragma once

#include <QStringList>

// The WiFi security choices a network profile offers, each authentication method
// with the encryption and key types it admits. The first method and its first
// encryption type are a new profile's.
namespace SecurityOptions {
const QStringList &authenticationMethods();
// Empty for a method that is not one of authenticationMethods().
QStringList encryptionTypes(const QString &authenticationMethod);
// Empty for "Open", "Shared" and unknown methods.
QStringList keyTypes(const QString &authenticationMethod);
} // namespace SecurityOptions

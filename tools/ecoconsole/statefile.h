#pragma once

#include <QList>
#include <QString>

class DeviceModel;

// Rewrites the state file after every command: one line per box with the number
// of clients, client groups, servers, endpoints, flow groups and flows it holds.
// Written to a temporary file and renamed, so a reader never sees half of it.
bool writeStateFile(const QString &fileName, const QList<const DeviceModel *> &models);

#pragma once

#include "agentproto/endptarxentry.h"

#include <QStandardItemModel>

// The endpoints registered at the reservation & relay server, one row each: name,
// public and private address, and the role it is exported with ("Mobile", "None";
// the export also reads "Fixed" and "Ecosystem"). The list belongs to the server, not
// to the project: a project change leaves it.
class HotspotDeviceModel : public QStandardItemModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, PublicAddressColumn, PrivateAddressColumn, RoleColumn, ColumnCount };

    explicit HotspotDeviceModel(QObject *parent = nullptr);

    void clear();
    // One row per listed endpoint, by name and then public address.
    void setEntries(const EndptArxEntryHash &hash);
    // No row for an endpoint whose type is 0 (not listed).
    void addEntry(const EndptArxEntry &entry);
    // New entries of the rows with that role, in row order: binding tag, public and
    // first private address and port.
    EndptArxEntryValues entriesWithRole(const QString &role) const;
};

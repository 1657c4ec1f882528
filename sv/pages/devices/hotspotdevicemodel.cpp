/*
 * Turns the server's hash of endpoints into sorted table rows, and rows of a given role back into
 * entries for export. The name cell carries its whole source entry as item data, so that the
 * export takes addresses from there and need not parse the shown text. setEntries() rebuilds the
 * rows, which puts each role back to "Mobile".
 */
#include "hotspotdevicemodel.h"

#include "pagekit/tablekit.h"

#include <algorithm>

namespace {

QString pairText(const EndptAddrPort &pair)
{
    const QString address = pair.address().isNull() ? QStringLiteral("0.0.0.0") : pair.address().toString();
    return address + QLatin1Char(':') + QString::number(pair.port());
}

} // namespace

HotspotDeviceModel::HotspotDeviceModel(QObject *parent) : QStandardItemModel(0, ColumnCount, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Public Address"),
                               QStringLiteral("Private Address"), QStringLiteral("Role")});
}

// Hides QStandardItemModel::clear(), which would drop the columns and headers too. That one is not
// virtual, so a call through a base pointer does not come here.
void HotspotDeviceModel::clear()
{
    removeRows(0, rowCount());
}

void HotspotDeviceModel::setEntries(const EndptArxEntryHash &hash)
{
    clear();
    EndptArxEntryValues entries = hash.values();
    std::sort(entries.begin(), entries.end(), [](const EndptArxEntry &a, const EndptArxEntry &b) {
        if (a.bindingTag() != b.bindingTag())
            return a.bindingTag() < b.bindingTag();
        return pairText(a.publicAddrPort()) < pairText(b.publicAddrPort());
    });
    for (const EndptArxEntry &entry : entries)
        addEntry(entry);
}

void HotspotDeviceModel::addEntry(const EndptArxEntry &entry)
{
    if (entry.endptType() == 0)
        return;
    auto *name = readOnlyItem(entry.bindingTag());
    name->setData(QVariant::fromValue(entry), Qt::UserRole + 1);
    appendRow({name, readOnlyItem(pairText(entry.publicAddrPort())), readOnlyItem(pairText(entry.privateAddrPort())),
               new QStandardItem(QStringLiteral("Mobile"))});
}

EndptArxEntryValues HotspotDeviceModel::entriesWithRole(const QString &role) const
{
    EndptArxEntryValues entries;
    for (int row = 0; row < rowCount(); ++row) {
        if (item(row, RoleColumn)->text() != role)
            continue;
        const auto listed = item(row, NameColumn)->data(Qt::UserRole + 1).value<EndptArxEntry>();
        EndptArxEntry entry;
        entry.setBindingTag(item(row, NameColumn)->text());
        entry.setPublicAddrPort(listed.publicAddrPort());
        // An endpoint without private addresses leaves the new entry's private pair unset.
        if (!listed.privateAddrPorts().isEmpty())
            entry.setPrivateAddrPort(listed.privateAddrPort());
        entries << entry;
    }
    return entries;
}

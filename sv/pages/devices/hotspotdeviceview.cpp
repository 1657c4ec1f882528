/*
 * Sets up the table of registered endpoints, with whole-row selection and a drop-down list for the
 * role.
 */
#include "hotspotdeviceview.h"

#include "hotspotdevicemodel.h"

#include "itemeditors/comboboxdelegate.h"

#include <QHeaderView>

HotspotDeviceView::HotspotDeviceView(HotspotDeviceModel *model, QWidget *parent) : QTableView(parent)
{
    setModel(model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *roles = new ComboBoxDelegate(this, false, QString(), true, false);
    // "None" is how a row is kept out of the export.
    roles->setItems({QStringLiteral("Mobile"), QStringLiteral("None")});
    setItemDelegateForColumn(HotspotDeviceModel::RoleColumn, roles);
    // One width per model column; a new column needs an entry here, as the loop runs to
    // ColumnCount.
    const int widths[] = {160, 120, 120, 80};
    for (int column = 0; column < HotspotDeviceModel::ColumnCount; ++column)
        setColumnWidth(column, widths[column]);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
}

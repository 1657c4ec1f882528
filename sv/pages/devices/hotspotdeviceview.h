#pragma once

#include <QTableView>

class HotspotDeviceModel;

// The table of registered endpoints; the Role column is chosen from a list, and the
// choice goes straight into the model.
class HotspotDeviceView : public QTableView
{
    Q_OBJECT
public:
    explicit HotspotDeviceView(HotspotDeviceModel *model, QWidget *parent = nullptr);
};

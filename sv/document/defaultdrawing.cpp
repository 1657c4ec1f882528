#include "defaultdrawing.h"

#include "defaults.h"

#include <QPointer>

static QPointer<Defaults> installedDefaults;

void setDrawingDefaults(Defaults *defaults)
{
    installedDefaults = defaults;
}

QImage defaultDrawing()
{
    if (installedDefaults)
        return installedDefaults->grid();
    static const Defaults standIn;
    return standIn.grid();
}

/*
 * Makes value types known to Qt's meta-type system so that queued signals can carry them.
 */
#include "crossthreadtypes.h"

#include "base/notice.h"
#include "document/accesspoint.h"
#include "document/location.h"
#include "document/measurement.h"
#include "document/quantity.h"
#include "engine/sessiontypes.h"

#include <QMetaType>

Q_DECLARE_METATYPE(Notice::Type)

void registerCrossThreadTypes()
{
    // String-based queued connections look argument types up by name, so the spelling must match
    // the signal signatures.
    qRegisterMetaType<Notice::Type>("Notice::Type");
    registerSessionTypes();
    qRegisterMetaType<AccessPoint>("AccessPoint");
    qRegisterMetaType<Measurement>("Measurement");
    qRegisterMetaType<MeasurementValues>("MeasurementValues");
    qRegisterMetaType<Location>("Location");
    qRegisterMetaType<Quantity>("Quantity");
}

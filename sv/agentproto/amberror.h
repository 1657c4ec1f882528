#pragma once

#include <QMetaType>
#include <QString>

namespace AMB {

// The agent's status code in its command response; 0 is success. Any other
// value the agent may send is carried as it is.
enum Error : qint32 {
    Success = 0,
    BadControlMessage = -811,
    InvalidFlowId = -812,
    InvalidOperation = -813,
    SocketFailure = -814,
    OutOfResource = -815,
    ShuttingDown = -816,
    CapabilitiesMismatch = -817,
    AuthenticationFailed = -818,
    AlreadyInUse = -819,
    GeneralFailure = -820,
    ScanFailed = -821,
    NotSupported = -822,
    QosFailed = -823,
};

// The user text of a status code ("unknown error" for codes not listed).
QString errorText(Error code);

} // namespace AMB

Q_DECLARE_METATYPE(AMB::Error)

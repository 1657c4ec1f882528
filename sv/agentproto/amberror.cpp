/*
 * Maps agent status codes to the text that AmbFuture puts into its error signal.
 */
#include "amberror.h"

QString AMB::errorText(Error code)
{
    // SocketFailure has no case here because AmbFuture::setDeviceError reports it with the agent's
    // own text and errno instead.
    switch (code) {
    case BadControlMessage: return QStringLiteral("the Daskel received a bad control message");
    case InvalidFlowId: return QStringLiteral("invalid flow identifer in the Daskel");
    case InvalidOperation: return QStringLiteral("invalid operation in the Daskel");
    case OutOfResource: return QStringLiteral("Daskel is out of the requested resource");
    case ShuttingDown: return QStringLiteral("Daskel is shutting down");
    case CapabilitiesMismatch: return QStringLiteral("there is a capabilities mismatch for the requested operation");
    case AuthenticationFailed: return QStringLiteral("authentication failed for this Daskel");
    case AlreadyInUse: return QStringLiteral("Daskel is already in use");
    case GeneralFailure: return QStringLiteral("general failure to complete requested operation");
    case ScanFailed: return QStringLiteral("failed to complete the scan operation");
    case NotSupported: return QStringLiteral("operation is not supported");
    case QosFailed: return QStringLiteral("failed to enable Quality of Service");
    // Also reached by Success and by numbers outside the enumeration, which can occur because the
    // code is cast straight from the received word.
    default: return QStringLiteral("unknown error");
    }
}

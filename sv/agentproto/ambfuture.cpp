/*
 * Tracks one transaction from start to outcome and reports the outcome by signals.
 * startTransaction makes the future active; then a decoded message, a timeout or an error moves it
 * to a final state. Command responses are parsed here, while other answers go to the virtual
 * doDecodeMessage. A future can be reused by starting it again.
 */
#include "ambfuture.h"

#include "ambcontrolwords.h"
#include "ambpayloadreader.h"
#include "base/trace.h"

static int traceLevel = 1;

static constexpr int CommandResponseTextSize = 128;

AmbFuture::AmbFuture(QObject *parent)
    : QObject(parent)
{
    // The static runs the registration once per process; queued connections need the type to be
    // registered by name.
    static const int registered = qRegisterMetaType<AMB::Error>("AMB::Error");
    Q_UNUSED(registered)
}

void AmbFuture::startTransaction()
{
    // Set before the hook, so that an override already sees an active future.
    m_state = Active;
    onStartTransaction();
}

void AmbFuture::decodeMessage(const AmbMessage &msg)
{
    // A refused message leaves the state alone, so an active transaction goes on waiting for
    // another message, a timeout or an error.
    if (!acceptMessage(msg)) {
        SV_TRACE_DEBUG << "AMB FUTURE: message decoding skipped";
        if (m_state == Active) {
            SV_TRACE_DEBUG << "AMB FUTURE: active state after decoding skipped, probably not good";
        }
        return;
    }
    if (msg.controlWord() == AmbControl::CMD_RESPONSE_MSG) {
        AmbPayloadReader reader(msg.payload());
        // The reads must follow the wire order: status code, system error, then the fixed-size
        // text.
        const auto code = AMB::Error(reader.signedWord());
        const qint32 systemError = reader.signedWord();
        const QString text = reader.fixedText(CommandResponseTextSize);
        onCommandResponse(msg, code, systemError, text);
    } else {
        doDecodeMessage(msg);
    }
    // Still active here means that the handler ended nothing, or that a slot restarted the future
    // during the signals. It is only traced.
    if (m_state == Active) {
        SV_TRACE_DEBUG << "AMB FUTURE: message received, future still active";
    }
}

void AmbFuture::setTimeout()
{
    // The state changes before the signal here and in the other outcomes, so directly connected
    // slots read the final state.
    m_state = Timeout;
    emit timeout();
}

void AmbFuture::setProtocolError(const QString &errorString)
{
    m_state = Error;
    emit error(QStringLiteral("PROTOCOL ERROR: %1").arg(errorString));
}

void AmbFuture::setDeviceError(AMB::Error deviceError, qint32 systemError, const QString &errorString)
{
    m_state = Error;
    // Listeners get the numeric codes first and the readable text from error() afterwards.
    if (deviceError != AMB::Success)
        emit this->deviceError(deviceError, systemError);
    // Only a socket failure shows the agent's text and errno; for other codes the text comes from
    // errorText and the agent's is dropped.
    if (deviceError == AMB::SocketFailure)
        emit error(QStringLiteral("DEVICE SOCKET ERROR: %1 [errno=%2]").arg(errorString).arg(systemError));
    else
        emit error(QStringLiteral("DEVICE ERROR: %1 [error=%2]").arg(AMB::errorText(deviceError)).arg(qint32(deviceError)));
}

void AmbFuture::setSocketError(QAbstractSocket::SocketError socketError, const QString &errorString)
{
    Q_UNUSED(socketError)
    m_state = Error;
    emit error(QStringLiteral("SOCKET ERROR: %1").arg(errorString));
}

void AmbFuture::onStartTransaction()
{
}

bool AmbFuture::acceptMessage(const AmbMessage &msg)
{
    Q_UNUSED(msg)
    return true;
}

void AmbFuture::doDecodeMessage(const AmbMessage &msg)
{
    if (msg.payloadLength() > 0)
        setProtocolError(QStringLiteral("messages with payloads require Future subclass"));
    else
        setComplete();
}

void AmbFuture::onCommandResponse(const AmbMessage &msg, AMB::Error code, qint32 systemError, const QString &text)
{
    Q_UNUSED(msg)
    if (code == AMB::Success)
        setComplete();
    else
        setDeviceError(code, systemError, text);
}

void AmbFuture::setComplete()
{
    // Overrides that deliver a result must emit it before calling this, as AmbClientStateFuture
    // does.
    m_state = Complete;
    emit completed();
}

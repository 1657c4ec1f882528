/*
 * Carries one SOCKS connection between a local client and a device, counting what the device sends
 * back. readClient collects the handshake in m_handshake and takes it through greeting,
 * authentication and request; connectToDevice then opens the device's side. Once that is
 * connected, pump moves bytes both ways, and withinLimits checks each of the device's pieces
 * before it is passed on. m_stage decides which step may act, and m_closed stops work after close,
 * which may be reached from inside a signal.
 */
#include "pagerelayconnection.h"

#include "base/trace.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <utility>

static int traceLevel = 1;

namespace {

// What is read or queued on either side at a time: a device's bytes wait in its socket
// (and the network) until the other side has taken the last piece.
constexpr qint64 pieceBytes = 64 * 1024;
// Enough of the status line for its code ("HTTP/1.1 100").
constexpr int statusLineStart = 16;

// The first byte of a TLS connection: its answers' headers cannot be seen.
constexpr char tlsHandshakeRecord = 0x16;

constexpr char socksVersion = 5;
constexpr char userPasswordAuthentication = 2;
constexpr char noAcceptableMethod = char(0xFF);
constexpr char userPasswordVersion = 1;
constexpr char connectCommand = 1;
enum AddressType : char { IPv4 = 1, DomainName = 3, IPv6 = 4 };
enum Reply : char {
    Succeeded = 0,
    GeneralFailure = 1,
    NetworkUnreachable = 3,
    HostUnreachable = 4,
    ConnectionRefused = 5,
    TimedOut = 6,
    CommandNotSupported = 7,
    AddressTypeNotSupported = 8
};

// Turns a socket error into the SOCKS code sent to the client; errors without a code of their own
// become GeneralFailure.
char replyFor(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return ConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return HostUnreachable;
    case QAbstractSocket::NetworkError:
        return NetworkUnreachable;
    case QAbstractSocket::SocketTimeoutError:
        return TimedOut;
    default:
        return GeneralFailure;
    }
}

// The high byte comes first: 0x1F 0x90 gives 8080. char may be signed, so without uchar the 0x90
// could turn negative and spoil the result. The caller makes sure that both bytes are there.
quint16 portAt(const QByteArray &bytes, int at)
{
    return quint16((uchar(bytes.at(at)) << 8) | uchar(bytes.at(at + 1)));
}

} // namespace

PageRelayConnection::PageRelayConnection(QTcpSocket *client, const QByteArray &password, const Limits &limits,
                                         QObject *parent)
    : QObject(parent), m_client(client), m_device(new QTcpSocket(this)), m_password(password), m_limits(limits)
{
    // The server's socket becomes a child of this object, so the two are destroyed together.
    m_client->setParent(this);
    // A full read buffer stops reading from the network, which slows the sender down instead of
    // letting memory grow.
    m_client->setReadBufferSize(pieceBytes);
    // Without this an application-wide proxy could be used for the way to the device.
    m_device->setProxy(QNetworkProxy::NoProxy);
    m_device->setReadBufferSize(pieceBytes);
    connect(m_client, &QTcpSocket::readyRead, this, &PageRelayConnection::readClient);
    connect(m_client, &QTcpSocket::bytesWritten, this, &PageRelayConnection::pump);
    connect(m_client, &QTcpSocket::disconnected, this, &PageRelayConnection::close);
    connect(m_device, &QTcpSocket::connected, this, &PageRelayConnection::onDeviceConnected);
    connect(m_device, &QTcpSocket::readyRead, this, &PageRelayConnection::pump);
    connect(m_device, &QTcpSocket::bytesWritten, this, &PageRelayConnection::pump);
    // The device may close while its last bytes still wait here; pump passes them on before it
    // ends the client's side.
    connect(m_device, &QTcpSocket::disconnected, this, &PageRelayConnection::pump);
    connect(m_device, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // While connecting, the client still waits for its SOCKS answer and gets the reason. Later
        // the device closing its side is the normal end of an answer and is left to pump; other
        // errors close both sides.
        if (m_stage == Stage::Connecting) {
            SV_TRACE_DEBUG << "relay: device not reached:" << m_device->errorString();
            refuse(replyFor(error));
        } else if (error != QAbstractSocket::RemoteHostClosedError) {
            close();
        }
    });
}

void PageRelayConnection::close()
{
    if (m_closed)
        return;
    // Set before the aborts, because aborting the client emits disconnected, which calls close
    // again.
    m_closed = true;
    m_client->abort();
    m_device->abort();
    // Callers may still be running in this object's methods, so it is deleted only from the event
    // loop.
    deleteLater();
}

void PageRelayConnection::readClient()
{
    if (m_stage == Stage::Relaying) {
        pump();
        return;
    }
    // While the device is being connected the stage matches none of the steps below, so early
    // request bytes just gather here until onDeviceConnected sends them.
    m_handshake += m_client->readAll();
    // Separate tests, not else branches: one arrival may hold several messages, and each step
    // moves the stage on for the next. A step that lacks bytes returns and is tried again on the
    // next arrival.
    if (m_stage == Stage::Greeting)
        readGreeting();
    if (m_stage == Stage::Authentication)
        readAuthentication();
    if (m_stage == Stage::Request)
        readRequest();
}

// Only the program's own network access knows the password: no other program on this
// computer gets through the relay.
void PageRelayConnection::readGreeting()
{
    if (m_handshake.size() < 2)
        return;
    // Version, number of methods, then one byte for each: the bytes 5, 1, 2 offer the password
    // method alone and are answered with 5, 2.
    const int methods = uchar(m_handshake.at(1));
    if (m_handshake.at(0) != socksVersion) {
        close();
        return;
    }
    if (m_handshake.size() < 2 + methods)
        return;
    const bool acceptable = m_handshake.mid(2, methods).contains(userPasswordAuthentication);
    const char choice[] = {socksVersion, acceptable ? userPasswordAuthentication : noAcceptableMethod};
    m_client->write(choice, sizeof choice);
    m_handshake.remove(0, 2 + methods);
    if (!acceptable) {
        // Unlike close, this lets the queued answer go out first.
        m_client->disconnectFromHost();
        return;
    }
    m_stage = Stage::Authentication;
}

void PageRelayConnection::readAuthentication()
{
    // Version, the user name and the password, each after its length.
    if (m_handshake.size() < 2)
        return;
    const int userBytes = uchar(m_handshake.at(1));
    if (m_handshake.size() < 2 + userBytes + 1)
        return;
    const int passwordBytes = uchar(m_handshake.at(2 + userBytes));
    // With the 7 letters of "sitrova" and a password of 32 characters, the password starts at 10
    // and the message takes 2 + 7 + 1 + 32 = 42 bytes.
    const int size = 2 + userBytes + 1 + passwordBytes;
    if (m_handshake.size() < size)
        return;
    const bool accepted = m_handshake.at(0) == userPasswordVersion
                          && m_handshake.mid(3 + userBytes, passwordBytes) == m_password;
    const char status[] = {userPasswordVersion, char(accepted ? 0 : 1)};
    m_client->write(status, sizeof status);
    m_handshake.remove(0, size);
    if (!accepted) {
        SV_TRACE_WARNING << "relay: a connection without the password refused";
        // close aborts the socket and drops what is queued, so the status is pushed out first.
        m_client->flush();
        close();
        return;
    }
    m_stage = Stage::Request;
}

void PageRelayConnection::readRequest()
{
    // The fifth byte is needed already, as it holds the length of a domain name.
    if (m_handshake.size() < 5)
        return;
    if (m_handshake.at(0) != socksVersion || m_handshake.at(1) != connectCommand) {
        refuse(CommandNotSupported);
        return;
    }
    const char type = m_handshake.at(3);
    const int addressBytes = type == IPv4 ? 4 : type == IPv6 ? 16 : type == DomainName ? 1 + uchar(m_handshake.at(4)) : -1;
    if (addressBytes < 0) {
        refuse(AddressTypeNotSupported);
        return;
    }
    // Four bytes come before the address and two for the port after it. A name of 7 letters takes
    // 8 bytes with its length, so the request has 14 and the port is at 12.
    const int size = 4 + addressBytes + 2;
    if (m_handshake.size() < size)
        return;
    const QByteArray address = m_handshake.mid(4, addressBytes);
    QString host;
    if (type == DomainName)
        host = QString::fromLatin1(address.mid(1));
    else if (type == IPv4)
        host = QHostAddress(quint32((uchar(address[0]) << 24) | (uchar(address[1]) << 16) | (uchar(address[2]) << 8)
                                    | uchar(address[3])))
                   .toString();
    else
        host = QHostAddress(reinterpret_cast<const quint8 *>(address.constData())).toString();
    const quint16 port = portAt(m_handshake, 4 + addressBytes);
    m_handshake.remove(0, size);
    connectToDevice(host, port);
}

void PageRelayConnection::connectToDevice(const QString &host, quint16 port)
{
    // Set before connecting, since the error handler refuses the request only in this stage.
    m_stage = Stage::Connecting;
    SV_TRACE_DEBUG << "relay: connecting to" << host << port;
    m_device->connectToHost(host, port);
}

void PageRelayConnection::answerRequest(char code)
{
    // The address bound on the device's side is of no use to the network access.
    const char reply[] = {socksVersion, code, 0, IPv4, 0, 0, 0, 0, 0, 0};
    m_client->write(reply, sizeof reply);
}

void PageRelayConnection::refuse(char code)
{
    // The client learns the reason only if the reply is flushed before close aborts the socket.
    answerRequest(code);
    m_client->flush();
    close();
}

void PageRelayConnection::onDeviceConnected()
{
    // The success reply has to be queued before any of the device's bytes, which the client would
    // otherwise take for the reply.
    answerRequest(Succeeded);
    m_stage = Stage::Relaying;
    // Whatever came behind the handshake belongs to the device.
    sendToDevice(std::exchange(m_handshake, QByteArray()));
    // Bytes may have arrived already, and no further signal is certain to come for them.
    pump();
}

void PageRelayConnection::pump()
{
    if (m_stage != Stage::Relaying || m_closed)
        return;
    // Both loops stop once the other side has a full piece queued, so a queue stays below 128 KiB:
    // at most one byte under 64 KiB plus one piece. bytesWritten calls pump again when there is
    // room.
    while (m_client->bytesAvailable() > 0 && m_device->bytesToWrite() < pieceBytes)
        sendToDevice(m_client->read(pieceBytes));
    while (m_device->bytesAvailable() > 0 && m_client->bytesToWrite() < pieceBytes) {
        const QByteArray bytes = m_device->read(pieceBytes);
        // A piece that passes a limit is dropped whole; the client gets none of it.
        if (!withinLimits(bytes)) {
            SV_TRACE_DEBUG << "relay: answer of" << m_device->peerName() << m_device->peerPort()
                           << (m_inHeader ? "has a header of more than" : "has more than")
                           << (m_inHeader ? m_limits.headerBytes : m_limits.answerBytes) << "bytes: cut";
            emit cut();
            close();
            return;
        }
        m_client->write(bytes);
        emit relayed(bytes.size());
        // A receiver of relayed may have closed this connection, as the relay does when the load
        // passes its limit.
        if (m_closed)
            return;
    }
    if (m_device->state() == QAbstractSocket::UnconnectedState && m_device->bytesAvailable() == 0)
        m_client->disconnectFromHost(); // the answer is complete; what is queued still goes
}

void PageRelayConnection::sendToDevice(const QByteArray &bytes)
{
    // The first byte is looked at below, so there has to be one.
    if (bytes.isEmpty())
        return;
    if (!m_requestStarted) {
        m_requestStarted = true;
        // The request's first byte settles whether the answer's header is followed. For TLS only
        // the limit on the whole answer applies.
        m_inHeader = bytes.at(0) != tlsHandshakeRecord;
    }
    m_device->write(bytes);
}

// Keeps its place in the header from piece to piece in members, so a header may be split anywhere.
// The whole answer is counted first, header included; exactly the limit still passes.
bool PageRelayConnection::withinLimits(const QByteArray &bytes)
{
    m_answerBytes += bytes.size();
    if (m_answerBytes > m_limits.answerBytes)
        return false;
    // The header ends with an empty line; the network access takes CR LF or LF alone as
    // line ends, and skips white space before the status line and a "100 Continue" answer.
    for (int i = 0; m_inHeader && i < bytes.size(); ++i) {
        // White space before the status line counts too, so endless blanks also reach the limit.
        if (++m_headerBytes > m_limits.headerBytes)
            return false;
        const char c = bytes.at(i);
        if (!m_statusLineRead) {
            if (m_statusLine.isEmpty() && QChar::isSpace(uchar(c)))
                continue;
            m_statusLineRead = c == '\n';
            // Only the first 16 characters are kept, so a long status line takes no more memory:
            // "HTTP/1.1 100 Con" still holds the code as its second word.
            if (m_statusLine.size() < statusLineStart)
                m_statusLine += c;
        }
        if (c == '\n') {
            // A second line end with nothing but CR between is the empty line. After "HTTP/1.1 200
            // OK", CR LF marks a line start, the next CR leaves the mark, and the next LF ends the
            // header.
            if (m_atLineStart) {
                // Code 100 means that another header follows, so the state is reset and its bytes
                // are counted from 0; with 200 the loop ends and the rest is body.
                m_inHeader = m_statusLine.split(' ').value(1) == "100";
                m_statusLine.clear();
                m_statusLineRead = false;
                m_headerBytes = 0;
                m_atLineStart = false;
                continue;
            }
            m_atLineStart = true;
        } else if (c != '\r') {
            m_atLineStart = false;
        }
    }
    return true;
}

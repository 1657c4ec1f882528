/*
 * Plays the agent's side of a UDP exchange within the test process. An arriving datagram is
 * parsed, recorded and announced by signal, and then the script's answers go back to its sender.
 * The Answer builders make those answers from the request, so that its transaction number comes
 * back with them. All of this runs from the event loop, so a test has to spin it before the peer
 * can record or answer anything.
 */
#include "scriptedpeer.h"

#include "agentproto/ambcontrolwords.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QNetworkDatagram>
#include <QTest>

ScriptedPeer::ScriptedPeer(quint16 port, QObject *parent)
    : QObject(parent)
{
    if (!m_socket.bind(QHostAddress(QHostAddress::LocalHost), port))
        qFatal("scripted peer cannot bind port %u: %s", port, qPrintable(m_socket.errorString()));
    connect(&m_socket, &QUdpSocket::readyRead, this, &ScriptedPeer::readDatagrams);
    m_clock.start();
}

void ScriptedPeer::answerAll(const std::function<QByteArray(const AmbMessage &)> &answer)
{
    // Holds a copy of the builder, because the script outlives the caller's argument. It ignores
    // the datagram's number, so a resent request is answered again.
    m_script = [answer](const AmbMessage &request, int) { return QList<QByteArray>{answer(request)}; };
}

bool ScriptedPeer::waitForDatagrams(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_received.size() >= count; }, timeoutMs);
}

void ScriptedPeer::sendToLastSender(const QByteArray &datagram)
{
    m_socket.writeDatagram(datagram, m_lastSender, m_lastSenderPort);
}

void ScriptedPeer::readDatagrams()
{
    // One readyRead can stand for several datagrams, so the queue is drained before returning.
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid())
            continue;
        // Set before the signal and the script run, so that either may already call
        // sendToLastSender().
        m_lastSender = datagram.senderAddress();
        m_lastSenderPort = quint16(datagram.senderPort());
        const AmbMessage message(datagram.data());
        // Taken before the append, which makes the first datagram number 0.
        const int n = m_received.size();
        m_received.append(Received{m_clock.elapsed(), datagram.data(), message});
        emit datagramReceived(message);
        if (m_script) {
            for (const QByteArray &answer : m_script(message, n))
                sendToLastSender(answer);
        }
    }
}

namespace Answer {

static void writeTextField(QDataStream &out, const QByteArray &text, qint64 length)
{
    QByteArray field = text.left(128);
    field.append(128 - field.size(), '\0');
    out.writeRawData(field.constData(), field.size());
    // A negative length stands for the real one, at most 128; another value is written as given,
    // even if it contradicts the text.
    out << quint32(length < 0 ? qMin(text.size(), 128) : length);
}

AmbMessage to(const AmbMessage &request, quint32 controlWord)
{
    AmbMessage answer;
    answer.setTransactionNum(request.transactionNum());
    answer.setControlWord(controlWord);
    answer.setVersionField(0x03101F00);
    return answer;
}

QByteArray commandResponse(const AmbMessage &request, qint32 code, qint32 systemError, const QByteArray &text,
                           qint64 textLength)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << code << systemError;
    writeTextField(out, text, textLength);
    out.writeRawData(QByteArray(64, '\0').constData(), 64);
    AmbMessage answer = to(request, AmbControl::CMD_RESPONSE_MSG);
    answer.setPayload(payload);
    return answer.toDatagram();
}

QByteArray status(const AmbMessage &request, const Status &status)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << status.payloadCapabilities;
    writeTextField(out, status.name, status.nameLength);
    writeTextField(out, status.owner, -1);
    writeTextField(out, status.buildVersion, -1);
    out << quint32(0) << quint32(0) << quint32(1) << quint32(18100) << quint32(0) << status.interfaces
        << status.activeBits;
    // Brings the payload to 484 bytes: 4 for the capabilities, 3 * 132 for the text fields, 7 * 4
    // for the words and these 56.
    out.writeRawData(QByteArray(56, '\0').constData(), 56);

    AmbMessage answer = to(request, AmbControl::CTL_CAP_RESP);
    answer.setVersionField(status.versionField);
    answer.setReserveToken(status.reserveToken);
    if (status.version2)
        answer.setMagic(AmbMessage::MagicV2);
    answer.setPayload(payload);
    return answer.toDatagram();
}

} // namespace Answer

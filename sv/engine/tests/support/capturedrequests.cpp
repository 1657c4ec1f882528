/*
 * Has tshark print the destination port and payload of each packet, then decodes the payloads sent
 * to the agent. The control words keep the order of first appearance in the capture. `error` must
 * point to a string; it is written on failure and left alone on success.
 */
#include "capturedrequests.h"

#include "agentproto/ambmessage.h"

#include <QProcess>
#include <QSet>
#include <QStandardPaths>

QList<quint32> capturedRequests(const QString &capturePath, quint16 agentPort, QString *error)
{
    const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    if (tshark.isEmpty()) {
        *error = QStringLiteral("tshark is not installed");
        return {};
    }
    QProcess process;
    process.start(tshark, {QStringLiteral("-r"), capturePath, QStringLiteral("-T"), QStringLiteral("fields"),
                           QStringLiteral("-E"), QStringLiteral("separator=;"), QStringLiteral("-e"),
                           QStringLiteral("udp.dstport"), QStringLiteral("-e"), QStringLiteral("udp.payload")});
    // Also false when tshark cannot be started or takes more than 60 s.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        *error = QStringLiteral("tshark failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    QList<quint32> words;
    QSet<quint32> transactions;
    const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(';');
        // Replies go to another port and drop out here, as do packets without a UDP port, whose
        // empty field reads as 0.
        if (fields.size() != 2 || fields[0].toUInt() != agentPort)
            continue;
        // Payload bytes may be separated by colons or not: 01:02 and 0102 give the same two bytes.
        const AmbMessage message(QByteArray::fromHex(QString(fields[1]).remove(':').toLatin1()));
        if (transactions.contains(message.transactionNum()))
            continue;
        transactions.insert(message.transactionNum());
        words << message.controlWord();
    }
    return words;
}

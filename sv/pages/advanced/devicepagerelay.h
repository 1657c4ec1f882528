#pragma once

#include "pagerelayconnection.h"

#include <QNetworkProxy>
#include <QObject>
#include <QTcpServer>

// The way of the device pages to the devices: a SOCKS 5 proxy on loopback. The network
// access reads an answer's header one byte at a time for as long as more has arrived, so
// a device sending an endless header straight to it would hold its thread, and every
// later request, for good. Through the relay each answer arrives a piece at a time and
// is cut once its header or the whole of it passes its limit, and a page load (the page,
// its frames and everything they fetch) is cut as a whole once it passes its own.
class DevicePageRelay : public QObject
{
    Q_OBJECT
public:
    explicit DevicePageRelay(QObject *parent = nullptr);

    // The loopback port it listens on; 0 when it could not listen.
    quint16 port() const { return m_server.serverPort(); }
    // The proxy that reaches the devices through the relay, with its password (made anew
    // for each relay, so that no other program uses it).
    QNetworkProxy proxy() const;

    PageRelayConnection::Limits answerLimits() const { return m_answerLimits; }
    void setAnswerLimits(const PageRelayConnection::Limits &limits) { m_answerLimits = limits; }
    qint64 loadByteLimit() const { return m_loadByteLimit; }
    void setLoadByteLimit(qint64 bytes) { m_loadByteLimit = bytes; }

    // A new load begins: its bytes are counted from 0.
    void startLoad();
    // Cuts every connection.
    void closeAll();

signals:
    // An answer passed a limit and was cut.
    void answerCut();
    // The load passed its limit and every connection was cut.
    void loadLimitReached();

private:
    void accept();
    void count(qint64 bytes);

    QTcpServer m_server;
    QByteArray m_password;
    PageRelayConnection::Limits m_answerLimits{0, 0};
    qint64 m_loadByteLimit = 0;
    qint64 m_loadBytes = 0;
};

#pragma once

#include "ambrequest.h"
#include "sixoctetaddress.h"

// Makes an agent's wireless interface join a network (control word 0x40).
// The agent answers with the command response once it has accepted the
// request; the connection is attempted afterwards.
class AmbClientConnectRequest : public AmbRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbFuture *concreteFuture READ concreteFuture)
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(ConnectFlag connectFlag READ connectFlag WRITE setConnectFlag)
    Q_PROPERTY(ConnectType connectType READ connectType WRITE setConnectType)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid)
    Q_PROPERTY(SixOctetAddressValues bssids READ bssids WRITE setBssids)
    Q_PROPERTY(qint32 rssi READ rssi WRITE setRssi)
    Q_PROPERTY(quint32 timeout READ connectTimeout WRITE setConnectTimeout)
    Q_PROPERTY(quint32 attempts READ attempts WRITE setAttempts)

public:
    // With FallbackOnFailure the agent returns to its fallback network when every attempt fails.
    enum ConnectFlag { NoFallback = 0, FallbackOnFailure = 1 };
    Q_ENUM(ConnectFlag)
    // Join the SSID, one of the listed BSSIDs, or the strongest scanned BSS of the SSID.
    enum ConnectType { Ssid = 0, Bssid = 1, Rssi = 2 };
    Q_ENUM(ConnectType)

    static constexpr int PayloadSize = 672;
    static constexpr int SsidFieldSize = 32;
    static constexpr int MaxBssids = 16;

    explicit AmbClientConnectRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    AmbFuture *future() const override { return m_future; }
    AmbFuture *concreteFuture() const { return m_future; }

    quint32 index() const { return m_index; }
    void setIndex(quint32 index) { m_index = index; }
    ConnectFlag connectFlag() const { return m_connectFlag; }
    void setConnectFlag(ConnectFlag flag) { m_connectFlag = flag; }
    ConnectType connectType() const { return m_connectType; }
    void setConnectType(ConnectType type) { m_connectType = type; }
    QString ssid() const { return m_ssid; }
    void setSsid(const QString &ssid) { m_ssid = ssid; }
    SixOctetAddressValues bssids() const { return m_bssids; }
    void setBssids(const SixOctetAddressValues &bssids) { m_bssids = bssids; }
    qint32 rssi() const { return m_rssi; }
    void setRssi(qint32 rssi) { m_rssi = rssi; }
    // The time the agent gives one attempt, in milliseconds.
    quint32 connectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(quint32 msecs) { m_connectTimeout = msecs; }
    quint32 attempts() const { return m_attempts; }
    void setAttempts(quint32 attempts) { m_attempts = attempts; }

public slots:
    // The 672-byte payload. An SSID is sent as its first 32 bytes and at most
    // 16 BSSIDs are sent; the length and count words say what was sent.
    QByteArray toByteArray() const override;

private:
    AmbFuture *m_future;
    quint32 m_index = 0;
    ConnectFlag m_connectFlag = FallbackOnFailure;
    ConnectType m_connectType = Rssi;
    QString m_ssid;
    SixOctetAddressValues m_bssids;
    qint32 m_rssi = -50;
    quint32 m_connectTimeout = 4000;
    quint32 m_attempts = 3;
};

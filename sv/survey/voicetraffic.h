#pragma once

#include "udptraffic.h"

// Voice over UDP: packet loss and the mean opinion score of the E-model, downstream
// and upstream, from a stream the stationary agent sources and gets looped back.
class VoiceTraffic : public UdpTraffic
{
    Q_OBJECT
    Q_PROPERTY(Codec codec READ codec WRITE setCodec)
public:
    enum Codec { G711 = 0, G729 = 1, G723 = 2 };
    Q_ENUM(Codec)

    explicit VoiceTraffic(QObject *parent = nullptr);

    // "G723" and "G729"; any other text is G711.
    static Codec codecFromText(const QString &text);

    Codec codec() const { return m_codec; }
    void setCodec(Codec codec) { m_codec = codec; }

protected slots:
    void calculateMeasurement(bool missing) override;

private:
    Codec m_codec = G711;
};

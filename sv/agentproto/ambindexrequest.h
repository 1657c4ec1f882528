#pragma once

#include "ambrequest.h"

// A request about one of the agent's interfaces, counted from 1. Its payload
// is the index as a big-endian word followed by 64 zero bytes.
class AmbIndexRequest : public AmbRequest
{
    Q_OBJECT
    Q_PROPERTY(quint32 index READ index WRITE setIndex)

public:
    static constexpr int ReservedSize = 64;

    explicit AmbIndexRequest(QObject *parent = nullptr);

    quint32 index() const { return m_index; }
    void setIndex(quint32 index) { m_index = index; }

public slots:
    QByteArray toByteArray() const override;

protected:
    // The words, then the 64 zero bytes.
    static QByteArray wordsPayload(std::initializer_list<quint32> words);

private:
    quint32 m_index = 0;
};

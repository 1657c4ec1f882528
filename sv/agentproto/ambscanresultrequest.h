#pragma once

#include "ambindexrequest.h"
#include "ambscanresult.h"

// Decodes one page of the agent's scan-results answer (control word 0x2E).
class AmbScanResultFuture : public AmbFuture
{
    Q_OBJECT

public:
    // The answer's layout: a 16-byte head, then eight 148-byte entries.
    static constexpr int PageSize = 8;
    static constexpr int HeadSize = 16;
    static constexpr int EntrySize = 148;
    static constexpr int MaxRates = 16;

    explicit AmbScanResultFuture(QObject *parent = nullptr);

    // The page's entry count is taken at most as the number of whole entries
    // the payload holds (and never above eight), the rate count at most 16.
    static AmbScanResult decodeScanResult(const AmbMessage &msg);

signals:
    void decoded(const AmbScanResult &result);

protected:
    void doDecodeMessage(const AmbMessage &msg) override;
};

// Fetches one page of an interface's scan list, entries startIndex to
// endIndex (control word 0x23).
class AmbScanResultRequest : public AmbIndexRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbScanResultFuture *concreteFuture READ concreteFuture)
    Q_PROPERTY(quint32 startIndex READ startIndex WRITE setStartIndex)
    Q_PROPERTY(quint32 endIndex READ endIndex WRITE setEndIndex)

public:
    explicit AmbScanResultRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    AmbFuture *future() const override { return m_future; }
    AmbScanResultFuture *concreteFuture() const { return m_future; }

    quint32 startIndex() const { return m_startIndex; }
    void setStartIndex(quint32 index) { m_startIndex = index; }
    quint32 endIndex() const { return m_endIndex; }
    void setEndIndex(quint32 index) { m_endIndex = index; }

public slots:
    QByteArray toByteArray() const override;

private:
    AmbScanResultFuture *m_future;
    quint32 m_startIndex = 0;
    quint32 m_endIndex = 0;
};

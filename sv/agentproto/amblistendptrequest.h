/*
 * Carries a page query from its indexes to a result object. The caller sets the start and end
 * index before toByteArray() runs and connects to the future's decoded signal, which delivers the
 * result. The request makes its future on construction, so the caller can connect before sending
 * anything.
 */
#pragma once

#include "ambrequest.h"
#include "endptarxentry.h"

// One page of the server's endpoint list and the number of endpoints it holds.
class AmbListEndptResult : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 totalEntries READ totalEntries WRITE setTotalEntries)
    Q_PROPERTY(EndptArxEntryValues endptArxEntries READ endptArxEntries WRITE setEndptArxEntries)

public:
    explicit AmbListEndptResult(QObject *parent = nullptr);
    AmbListEndptResult(const AmbListEndptResult &other);
    AmbListEndptResult &operator=(const AmbListEndptResult &other);

    quint32 totalEntries() const { return m_totalEntries; }
    void setTotalEntries(quint32 total) { m_totalEntries = total; }
    EndptArxEntryValues endptArxEntries() const { return m_entries; }
    void setEndptArxEntries(const EndptArxEntryValues &entries) { m_entries = entries; }

private:
    quint32 m_totalEntries = 0;
    EndptArxEntryValues m_entries;
};

// Together with the registration in the future's constructor, this lets a result travel through a
// queued connection, which copies it.
Q_DECLARE_METATYPE(AmbListEndptResult)

// Decodes the list answer (control word 59): the total, then at most three records.
class AmbListEndptResultFuture : public AmbFuture
{
    Q_OBJECT

public:
    // A larger count in the answer is cut to this number, so the total can exceed the entries
    // delivered.
    static constexpr quint32 MaxRecords = 3;

    explicit AmbListEndptResultFuture(QObject *parent = nullptr);

signals:
    // The reference is to a local of doDecodeMessage: a directly connected slot must copy what it
    // wants to keep.
    void decoded(const AmbListEndptResult &result);

protected:
    void doDecodeMessage(const AmbMessage &msg) override;
};

// Asks the server for the endpoints with the ordinals start to end (control word 58).
class AmbListEndptRequest : public AmbRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbListEndptResultFuture *concreteFuture READ concreteFuture)
    Q_PROPERTY(quint32 startIndex READ startIndex WRITE setStartIndex)
    Q_PROPERTY(quint32 endIndex READ endIndex WRITE setEndIndex)

public:
    static constexpr int PayloadSize = 68;

    explicit AmbListEndptRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    AmbFuture *future() const override { return m_future; }
    AmbListEndptResultFuture *concreteFuture() const { return m_future; }

    quint32 startIndex() const { return m_startIndex; }
    void setStartIndex(quint32 index) { m_startIndex = index; }
    quint32 endIndex() const { return m_endIndex; }
    void setEndIndex(quint32 index) { m_endIndex = index; }

public slots:
    QByteArray toByteArray() const override;

private:
    // A child of the request, deleted with it; a pointer from future() must not outlive the
    // request.
    AmbListEndptResultFuture *m_future;
    quint32 m_startIndex = 0;
    quint32 m_endIndex = 0;
};

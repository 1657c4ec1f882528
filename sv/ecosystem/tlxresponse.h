#pragma once

#include "tlxrequest.h"

#include <QByteArray>
#include <QObject>

// The reply of one console command, read by tag name. Created without a parent by
// TlxProtocol::send; whoever called send deletes it.
class TlxResponse : public QObject
{
    Q_OBJECT
public:
    explicit TlxResponse(const TlxRequest &request);

    const TlxRequest &request() const { return m_request; }
    // Empty until the reply or the time-out has arrived.
    QByteArray data() const { return m_data; }

    QByteArray value(const QByteArray &tag) const { return tagValue(m_data, tag); }
    QByteArray status() const { return value("cmdStatus"); }
    // The status is exactly "ok".
    bool isOk() const;

    // The bytes between the first "<tag>" and the next "</tag>" (to the end of the
    // text when no closing tag follows); empty when the tag is missing.
    static QByteArray tagValue(const QByteArray &text, const QByteArray &tag);

signals:
    void error();
    void finished();

protected:
    TlxRequest m_request;
    QByteArray m_data;
};

// The queue's side of a response: the only way to fill it.
class TlxResponseImpl : public TlxResponse
{
    Q_OBJECT
public:
    using TlxResponse::TlxResponse;

    // Stores the reply; emits error() when it is not ok, then finished().
    void setData(const QByteArray &data);
};

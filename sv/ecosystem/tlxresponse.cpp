/*
 * Finds reply values by plain text search, without parsing, and announces a stored reply through
 * signals.
 */
#include "tlxresponse.h"

TlxResponse::TlxResponse(const TlxRequest &request) : QObject(nullptr), m_request(request)
{
}

bool TlxResponse::isOk() const
{
    return status() == "ok";
}

QByteArray TlxResponse::tagValue(const QByteArray &text, const QByteArray &tag)
{
    if (text.isEmpty())
        return QByteArray();
    const QByteArray open = '<' + tag + '>';
    const int openAt = text.indexOf(open);
    if (openAt < 0)
        return QByteArray();
    const int valueAt = openAt + open.size();
    // Starts at the value, so an earlier stray closing tag is ignored.
    const int closeAt = text.indexOf("</" + tag + '>', valueAt);
    if (closeAt < 0)
        return text.mid(valueAt);
    return text.mid(valueAt, closeAt - valueAt);
}

void TlxResponseImpl::setData(const QByteArray &data)
{
    // Stored before either signal, so handlers can already read data() and status().
    m_data = data;
    if (!isOk())
        emit error();
    emit finished();
}

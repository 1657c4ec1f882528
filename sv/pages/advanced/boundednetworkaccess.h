#pragma once

#include <QNetworkAccessManager>

// A network access manager whose every reply is aborted once it has received its limit
// of bytes, so that a peer sending an endless answer cannot fill
// the memory of the program.
class BoundedNetworkAccess : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit BoundedNetworkAccess(qint64 byteLimit, QObject *parent = nullptr)
        : QNetworkAccessManager(parent), m_byteLimit(byteLimit)
    {
    }
    void setByteLimit(qint64 bytes) { m_byteLimit = bytes; }
    qint64 byteLimit() const { return m_byteLimit; }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    qint64 m_byteLimit;
};

#pragma once

#include "ambfuture.h"

#include <QByteArray>
#include <QObject>

// One agent request: its header fields, its payload and the future that
// learns how each transaction of it ended. Created once, sent as often as needed.
class AmbRequest : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 controlWord READ controlWord)
    Q_PROPERTY(quint32 reserveToken READ reserveToken)
    Q_PROPERTY(quint32 flowNum READ flowNum)
    Q_PROPERTY(AmbFuture *future READ future)

public:
    explicit AmbRequest(QObject *parent = nullptr);

    virtual quint32 controlWord() const = 0;
    virtual quint32 reserveToken() const;
    virtual quint32 flowNum() const;
    virtual AmbFuture *future() const = 0;

public slots:
    // The payload; empty by default.
    virtual QByteArray toByteArray() const;
};

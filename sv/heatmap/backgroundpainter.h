#pragma once

#include "prototypeheatvorngenerator.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

class Layer;

// Paints layers' heat maps on a thread of its own, so the window goes on while a map
// of many cycles is painted. The layer's sketch is taken on the caller's thread; the
// painter touches nothing else. One map is painted at a time and only the newest
// request counts: one made while a map is painted waits, replacing any waiting
// before it, and a picture that is no longer wanted is dropped.
class BackgroundPainter : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundPainter(QObject *parent = nullptr);
    ~BackgroundPainter() override;

    void request(Layer *layer);
    // Drops the waiting request and any picture on its way.
    void cancel();
    // What maps are painted from has changed: the picture wanted is painted again from a
    // new sketch, and the one on its way, sketched before the change, is dropped.
    void restart();
    bool isBusy() const { return m_painting || m_waiting; }

signals:
    // On the requester's thread, for the newest request only.
    void painted(Layer *layer, const HeatMapPicture &picture);

private:
    void start(Layer *layer);
    void finished(quint64 ticket, const HeatMapPicture &picture);

    QThreadPool m_pool;
    QPointer<Layer> m_requested;
    QPointer<Layer> m_waiting;
    quint64 m_ticket = 0; // of the newest request
    quint64 m_paintingTicket = 0;
    bool m_painting = false;
};

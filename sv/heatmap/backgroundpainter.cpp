/*
 * Uses tickets to decide whether a finished painting is still wanted. start() gives each painting
 * a new ticket, and cancel() or a request for another layer moves m_ticket past it. The pool
 * thread paints from a copied sketch and posts the picture back to finished(), which emits it if
 * the tickets match and otherwise starts the waiting layer.
 */
#include "backgroundpainter.h"

#include "layer.h"

BackgroundPainter::BackgroundPainter(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<HeatMapPicture>();
    qRegisterMetaType<Layer *>();
    m_pool.setMaxThreadCount(1);
}

BackgroundPainter::~BackgroundPainter()
{
    // A running job holds this pointer and posts to it, so it must end first.
    m_pool.waitForDone();
}

void BackgroundPainter::request(Layer *layer)
{
    if (m_painting && layer == m_requested) {
        // Already on its way: wanted again.
        m_waiting = nullptr;
        // Undoes an earlier replacement: if ticket 1 is being painted and another request raised
        // m_ticket to 2, this sets it back to 1 and the picture is delivered.
        m_ticket = m_paintingTicket;
        return;
    }
    if (m_painting) {
        m_waiting = layer;
        ++m_ticket; // what is being painted is no longer wanted
        return;
    }
    start(layer);
}

void BackgroundPainter::cancel()
{
    m_waiting = nullptr;
    ++m_ticket;
}

void BackgroundPainter::restart()
{
    const bool paintingWanted = m_painting && m_ticket == m_paintingTicket;
    Layer *wanted = m_waiting ? m_waiting.data() : paintingWanted ? m_requested.data() : nullptr;
    // Not wanted again as it is: it waits for a painting of its own.
    m_requested = nullptr;
    cancel();
    if (wanted)
        request(wanted);
}

void BackgroundPainter::start(Layer *layer)
{
    m_requested = layer;
    m_painting = true;
    const quint64 ticket = ++m_ticket;
    m_paintingTicket = ticket;
    const HeatMapSketch sketch = layer->sketch();
    m_pool.start([this, ticket, sketch] {
        const HeatMapPicture picture = PrototypeHeatVornGenerator::paint(sketch);
        QMetaObject::invokeMethod(this, [this, ticket, picture] { finished(ticket, picture); }, Qt::QueuedConnection);
    });
}

void BackgroundPainter::finished(quint64 ticket, const HeatMapPicture &picture)
{
    // Cleared before painted() is emitted, so a slot that calls request() starts the next painting
    // at once.
    m_painting = false;
    if (ticket == m_ticket && m_requested) {
        Layer *layer = m_requested;
        m_requested = nullptr;
        emit painted(layer, picture);
        return;
    }
    if (Layer *next = m_waiting) {
        m_waiting = nullptr;
        start(next);
    }
}

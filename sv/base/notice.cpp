/*
 * Turns streamed text into a notice and delivers it through the GUI thread's Notifications object.
 * Notify gathers the text and posts it when destroyed. The router then emits at once in the GUI
 * thread, or through a queued relay from other threads. With no router installed, the text goes to
 * the trace instead.
 */
#include "notice.h"

#include "trace.h"

#include <QCoreApplication>
#include <QThread>

static int traceLevel = 1;

Notice::Notice(QObject *parent) : QObject(parent) {}

// QObject cannot be copied, so the copy starts without a parent and takes over only the notice's
// own fields.
Notice::Notice(const Notice &other)
    : QObject(nullptr), m_types(other.m_types), m_category(other.m_category),
      m_when(other.m_when), m_message(other.m_message)
{
}

Notice &Notice::operator=(const Notice &other)
{
    m_types = other.m_types;
    m_category = other.m_category;
    m_when = other.m_when;
    m_message = other.m_message;
    return *this;
}

Notifications::Notifications(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("notifications"));
    // Queued delivery copies the arguments, for which Qt must know their types by name.
    qRegisterMetaType<Notice *>("Notice *");
    qRegisterMetaType<Notice>("Notice");
}

void Notifications::z_notify(Notice notice)
{
    emit notify(notice);
}

static NoticeRouter *installedRouter = nullptr;

NoticeRouter::NoticeRouter(Notifications *gui) : m_gui(gui) {}

NoticeRouter::~NoticeRouter()
{
    // A router installed after this one stays in place.
    if (installedRouter == this)
        installedRouter = nullptr;
}

NoticeRouter *NoticeRouter::installed()
{
    return installedRouter;
}

void NoticeRouter::install()
{
    installedRouter = this;
}

void NoticeRouter::post(const Notice &notice)
{
    if (QThread::currentThread() == m_gui->thread()) {
        emit m_gui->notify(notice);
        return;
    }
    if (!m_relays.hasLocalData()) {
        // The relay lives in the posting thread; QThreadStorage deletes it when
        // that thread ends.
        auto *relay = new Notifications;
        QObject::connect(relay, &Notifications::notify, m_gui, &Notifications::notify,
                         Qt::QueuedConnection);
        m_relays.setLocalData(relay);
    }
    emit m_relays.localData()->notify(notice);
}

Notify::Notify(Notice::Types types, const QString &category)
    : m_types(types), m_category(category)
{
    setString(&m_text);
}

Notify::~Notify()
{
    flush();
    Notice notice;
    notice.setMessage(m_text);
    notice.setTypes(m_types);
    notice.setCategory(m_category);
    // Stamped before posting, so a notice that waits in a queue keeps the time it was raised.
    notice.setWhen(QDateTime::currentDateTime());
    if (NoticeRouter *router = NoticeRouter::installed())
        router->post(notice);
    else
        SV_TRACE_WARNING << "notice without a model root:" << m_text;
}

#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <QThreadStorage>

// A short message for the engineer, copyable across threads.
class Notice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Types types READ types WRITE setTypes)
    Q_PROPERTY(QString category READ category WRITE setCategory)
    Q_PROPERTY(QDateTime when READ when WRITE setWhen)
    Q_PROPERTY(QString message READ message WRITE setMessage)

public:
    enum Type { Info = 1, Warning = 2, Error = 4, Completed = 8, Strong = 16, Once = 32 };
    Q_DECLARE_FLAGS(Types, Type)
    Q_FLAG(Types)

    explicit Notice(QObject *parent = nullptr);
    Notice(const Notice &other);
    Notice &operator=(const Notice &other);

    Types types() const { return m_types; }
    void setTypes(Types types) { m_types = types; }
    QString category() const { return m_category; }
    void setCategory(const QString &category) { m_category = category; }
    QDateTime when() const { return m_when; }
    void setWhen(const QDateTime &when) { m_when = when; }
    QString message() const { return m_message; }
    void setMessage(const QString &message) { m_message = message; }

    bool isStrong() const { return m_types.testFlag(Strong); }
    bool isOnce() const { return m_types.testFlag(Once); }

private:
    Types m_types = Info;
    QString m_category;
    QDateTime m_when;
    QString m_message;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Notice::Types)
Q_DECLARE_METATYPE(Notice)
Q_DECLARE_METATYPE(Notice *)

// Carries notices; the GUI thread's instance is the one the user interface listens to.
class Notifications : public QObject
{
    Q_OBJECT
public:
    explicit Notifications(QObject *parent = nullptr);

signals:
    void notify(Notice notice);

public slots:
    void z_notify(Notice notice);
};

// Brings a notice posted in any thread to the GUI thread's Notifications: directly
// in the GUI thread, through a per-thread relay (queued) elsewhere. The model root
// owns the one router of the process and installs it.
class NoticeRouter
{
public:
    explicit NoticeRouter(Notifications *gui);
    ~NoticeRouter();
    NoticeRouter(const NoticeRouter &) = delete;
    NoticeRouter &operator=(const NoticeRouter &) = delete;

    void post(const Notice &notice);

    // The installed router, or null before the model root exists.
    static NoticeRouter *installed();
    void install();

private:
    Notifications *m_gui;
    QThreadStorage<Notifications *> m_relays;
};

// A text stream that posts one notice of its kind when it goes out of scope:
//   Error() << "Project was not saved (" << reason << ")";
class Notify : public QTextStream
{
public:
    explicit Notify(Notice::Types types, const QString &category = QString());
    ~Notify() override;
    Notify(const Notify &) = delete;
    Notify &operator=(const Notify &) = delete;

private:
    QString m_text;
    Notice::Types m_types;
    QString m_category;
};

struct Info : Notify { Info() : Notify(Notice::Info) {} };
struct Warning : Notify { Warning() : Notify(Notice::Warning) {} };
struct Error : Notify { Error() : Notify(Notice::Error) {} };
struct Completed : Notify { Completed() : Notify(Notice::Completed) {} };
struct StrongError : Notify { StrongError() : Notify(Notice::Strong | Notice::Error) {} };
struct StrongWarning : Notify
{
    explicit StrongWarning(const QString &category)
        : Notify(Notice::Once | Notice::Strong | Notice::Warning, category) {}
};

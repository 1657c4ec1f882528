#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One console command of an ecosystem traffic device: the command word and the
// words that follow it.
class TlxRequest
{
public:
    TlxRequest() = default;
    TlxRequest(const QString &command, const QStringList &arguments = QStringList());

    QString command() const { return m_command; }
    QStringList arguments() const { return m_arguments; }

    // The request line without its CR LF: the id in decimal, then the command word
    // and every argument, each after one blank ("7 list ports").
    QByteArray encode(quint32 id) const;

private:
    QString m_command;
    QStringList m_arguments;
};

Q_DECLARE_METATYPE(TlxRequest)

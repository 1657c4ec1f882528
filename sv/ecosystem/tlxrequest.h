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

    // False when the command or an argument holds a CR or LF, which would end the
    // line early and smuggle in a command of its own.
    bool isValid() const;

    // Texts the line carries that no trace may show (network keys, passwords).
    QStringList secrets() const { return m_secrets; }
    void setSecrets(const QStringList &secrets) { m_secrets = secrets; }

private:
    QString m_command;
    QStringList m_arguments;
    QStringList m_secrets;
};

Q_DECLARE_METATYPE(TlxRequest)

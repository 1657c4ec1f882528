#include "tlxrequest.h"

TlxRequest::TlxRequest(const QString &command, const QStringList &arguments)
    : m_command(command), m_arguments(arguments)
{
}

QByteArray TlxRequest::encode(quint32 id) const
{
    QByteArray line = QByteArray::number(id);
    line += ' ';
    line += m_command.toUtf8();
    for (const QString &argument : m_arguments) {
        line += ' ';
        line += argument.toUtf8();
    }
    return line;
}

/*
 * Builds the numbered line for a command and tells whether its text fits on one line; encode does
 * not check that itself, so callers ask isValid first.
 */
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
        // An empty argument still adds its blank.
        line += ' ';
        line += argument.toUtf8();
    }
    return line;
}

static bool breaksLine(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

bool TlxRequest::isValid() const
{
    if (breaksLine(m_command))
        return false;
    for (const QString &argument : m_arguments) {
        if (breaksLine(argument))
            return false;
    }
    return true;
}

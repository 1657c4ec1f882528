#include "tlxtracetext.h"

// Removes the bytes after every `start` up to the next `end` (or to the end of the
// text). Names are matched without regard to letter case, so that a device writing
// "NetworkKey" still keeps its key out of the trace.
static QByteArray leaveOut(QByteArray text, const QByteArray &start, const QByteArray &end)
{
    const QByteArray lowerStart = start.toLower();
    const QByteArray lowerEnd = end.toLower();
    int from = 0;
    for (;;) {
        const QByteArray lower = text.toLower();
        const int startAt = lower.indexOf(lowerStart, from);
        if (startAt < 0)
            return text;
        const int valueAt = startAt + lowerStart.size();
        int endAt = lower.indexOf(lowerEnd, valueAt);
        if (endAt < 0)
            endAt = text.size();
        text.remove(valueAt, endAt - valueAt);
        from = valueAt;
    }
}

static const char *const secretNames[] = {"networkKey", "password"};

QString tlxRequestTraceText(const QByteArray &line)
{
    QByteArray text = line;
    for (const char *name : secretNames)
        text = leaveOut(text, QByteArray(name) + '=', " ");
    return QString::fromUtf8(text);
}

QString tlxReplyTraceText(const QByteArray &text)
{
    QByteArray shown = text;
    for (const char *name : secretNames)
        shown = leaveOut(shown, '<' + QByteArray(name) + '>', "</" + QByteArray(name) + '>');
    return QString::fromUtf8(shown.replace('\n', "\\n"));
}

QString tlxRequestTraceText(const QByteArray &line, const QList<QByteArray> &secrets)
{
    QByteArray text = line;
    for (const QByteArray &secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, QByteArray());
    }
    return tlxRequestTraceText(text);
}

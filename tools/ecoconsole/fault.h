#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One fault switch of the emulator, given as "box:kind:command[:milliseconds]":
//   box      "wifi" or "ethernet";
//   kind     "refuse" (the reply's status is "fail_refused"), "drop" (the console
//            closes instead of answering), "slow" (the reply comes after the
//            milliseconds), "wrongtag" (the reply's id tag is misspelt, so no
//            client can match it), "keepopen" (with "quit": the console stays open);
//   command  the command word, optionally with its first argument ("list clients"),
//            optionally followed by "@n": the fault holds from the n-th such
//            command on (the earlier ones are answered as usual).
struct Fault
{
    enum Kind { Refuse, Drop, Slow, WrongTag, KeepOpen };

    QString box;
    Kind kind = Refuse;
    QString command;
    int milliseconds = 0;
    int fromOccurrence = 1;
    int seen = 0;

    // False, with `error` set, when the text is no fault switch.
    static bool parse(const QString &text, Fault *fault, QString *error);
    bool matches(const QString &command, const QStringList &arguments) const;
    // Counts a matching command; true when the fault holds for it.
    bool applies() { return ++seen >= fromOccurrence; }
};

using FaultList = QList<Fault>;

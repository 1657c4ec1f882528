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
//   command  the command word, optionally with its first argument ("list clients").
struct Fault
{
    enum Kind { Refuse, Drop, Slow, WrongTag, KeepOpen };

    QString box;
    Kind kind = Refuse;
    QString command;
    int milliseconds = 0;

    // False, with `error` set, when the text is no fault switch.
    static bool parse(const QString &text, Fault *fault, QString *error);
    bool matches(const QString &command, const QStringList &arguments) const;
};

using FaultList = QList<Fault>;

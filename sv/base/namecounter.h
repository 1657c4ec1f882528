#pragma once

#include <QString>

// Object names "<prefix><n>" with n counting from 1. Names read from a file move the
// counter past their number, so that a new object never takes a name the file holds.
class NameCounter
{
public:
    explicit NameCounter(const QString &prefix) : m_prefix(prefix) {}

    // The next name; the counter goes up by one.
    QString take();
    // When `name` is the prefix followed by a decimal number n, the next name is at
    // least n + 1.
    void skipPast(const QString &name);
    int next() const { return m_next; }

private:
    QString m_prefix;
    int m_next = 1;
};

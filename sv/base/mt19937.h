#pragma once

#include <QtGlobal>

// The MT19937 Mersenne Twister of Matsumoto and Nishimura, with the reference
// initialisation and tempering.
class Mt19937
{
public:
    static constexpr int StateWords = 624;

    // Seeds from /dev/urandom, or from timeHash() where it cannot be read.
    void seed();
    void seedWord(quint32 word);
    void seedArray(const quint32 *words, int count);
    void reload();
    quint32 next();
    // A uniform integer from 0 to n inclusive.
    quint32 drawUpTo(quint32 n);

    // Fallback seed from the time in seconds and the processor clock; a
    // process-wide call counter makes two seeds of the same second differ.
    static quint32 timeHash(quint64 time, quint32 clock);

private:
    quint32 m_state[StateWords] = {};
    int m_next = 0;
    int m_left = 0;
};

// A uniform port from 32000 to 64000 inclusive, from one process-wide generator.
int randomFlowPort();

/*
 * Generates 32-bit pseudo-random words from a block of 624 state words. Seeding fills the block,
 * next() hands out its words one by one in tempered form, and reload() renews the whole block once
 * it is used up. drawUpTo() narrows the words to a range, and randomFlowPort() builds on that with
 * one shared generator.
 */
#include "mt19937.h"

#include <QFile>

#include <atomic>
#include <ctime>

namespace {
constexpr int M = 397;
constexpr quint32 MatrixA = 0x9908b0dfU;
constexpr quint32 UpperMask = 0x80000000U;
constexpr quint32 LowerMask = 0x7fffffffU;

quint32 twist(quint32 upper, quint32 lower, quint32 far)
{
    const quint32 y = (upper & UpperMask) | (lower & LowerMask);
    return far ^ (y >> 1) ^ ((y & 1U) ? MatrixA : 0U);
}
}

void Mt19937::seed()
{
    QFile random(QStringLiteral("/dev/urandom"));
    if (random.open(QIODevice::ReadOnly)) {
        quint32 words[StateWords];
        bool complete = true;
        for (quint32 &word : words) {
            // One short read discards the words gathered so far and leads to the time-based seed
            // below.
            if (random.read(reinterpret_cast<char *>(&word), sizeof word) != sizeof word) {
                complete = false;
                break;
            }
        }
        random.close();
        if (complete) {
            seedArray(words, StateWords);
            return;
        }
    }
    seedWord(timeHash(quint64(std::time(nullptr)), quint32(std::clock())));
    reload();
}

void Mt19937::seedWord(quint32 word)
{
    m_state[0] = word;
    for (int i = 1; i < StateWords; ++i)
        m_state[i] = 1812433253U * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + quint32(i);
    // Marks the block as used up, so that next() reloads before handing out a word.
    m_left = 0;
    m_next = 0;
}

void Mt19937::seedArray(const quint32 *words, int count)
{
    seedWord(19650218U);
    int i = 1;
    int j = 0;
    for (int k = qMax(StateWords, count); k > 0; --k) {
        m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1664525U))
                     + words[j] + quint32(j);
        ++i;
        ++j;
        if (i >= StateWords) {
            m_state[0] = m_state[StateWords - 1];
            i = 1;
        }
        if (j >= count)
            j = 0;
    }
    for (int k = StateWords - 1; k > 0; --k) {
        m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1566083941U))
                     - quint32(i);
        ++i;
        if (i >= StateWords) {
            m_state[0] = m_state[StateWords - 1];
            i = 1;
        }
    }
    // Guarantees a state that is not all zero, from which only zeros would follow.
    m_state[0] = 0x80000000U;
    reload();
}

void Mt19937::reload()
{
    int k = 0;
    for (; k < StateWords - M; ++k)
        m_state[k] = twist(m_state[k], m_state[k + 1], m_state[k + M]);
    // Here k + M passes the end and wraps to words already renewed: k = 227 reads index 0.
    for (; k < StateWords - 1; ++k)
        m_state[k] = twist(m_state[k], m_state[k + 1], m_state[k + M - StateWords]);
    m_state[StateWords - 1] = twist(m_state[StateWords - 1], m_state[0], m_state[M - 1]);
    m_next = 0;
    m_left = StateWords;
}

quint32 Mt19937::next()
{
    if (m_left == 0)
        reload();
    --m_left;
    quint32 y = m_state[m_next++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680U;
    y ^= (y << 15) & 0xefc60000U;
    y ^= y >> 18;
    return y;
}

quint32 Mt19937::drawUpTo(quint32 n)
{
    // Sets all bits below the highest one of n: 32000 gives 32767.
    quint32 mask = n;
    for (int shift = 1; shift < 32; shift <<= 1)
        mask |= mask >> shift;
    quint32 value;
    // Redrawing, unlike a remainder, keeps all values equally likely. More than half of the masked
    // values are in range, so few rounds are needed.
    do {
        value = next() & mask;
    } while (value > n);
    return value;
}

quint32 Mt19937::timeHash(quint64 time, quint32 clock)
{
    static std::atomic<quint32> calls{0};
    quint32 h1 = 0;
    for (int i = 0; i < 8; ++i)
        h1 = h1 * 257U + quint32((time >> (8 * i)) & 0xffU);
    quint32 h2 = 0;
    for (int i = 0; i < 4; ++i)
        h2 = h2 * 257U + ((clock >> (8 * i)) & 0xffU);
    return (h1 + calls++) ^ h2;
}

int randomFlowPort()
{
    // Drawing changes the state without a lock, so calls must not overlap.
    static Mt19937 generator = [] {
        Mt19937 seeded;
        seeded.seed();
        return seeded;
    }();
    return 32000 + int(generator.drawUpTo(32000));
}

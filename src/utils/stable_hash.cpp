/*
 * Folds the bytes into a 64-bit number one at a time; empty input gives the offset basis itself.
 */
#include "utils/stable_hash.h"

namespace {
constexpr quint64 kOffsetBasis = 0xcbf29ce484222325ULL;
constexpr quint64 kPrime = 0x100000001b3ULL;
} // namespace

quint64 fnv1a64(const QByteArray& bytes) {
    quint64 hash = kOffsetBasis;
    for (const char c : bytes) {
        // Without the unsigned cast, a byte above 127 could be sign-extended and flip the upper 56
        // bits as well.
        hash ^= quint64(static_cast<unsigned char>(c));
        hash *= kPrime;
    }
    return hash;
}

quint64 fnv1a64(const QString& text) { return fnv1a64(text.toUtf8()); }

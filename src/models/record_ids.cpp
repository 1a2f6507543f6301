/*
 * Builds random text by drawing indexes into a 36-character alphabet from the caller's generator;
 * a count of zero gives empty text.
 */
#include "models/record_ids.h"

namespace record_ids {

QString randomAlphanumeric(int count, QRandomGenerator& random) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) out += alphabet.at(int(random.bounded(quint32(alphabet.size()))));
    return out;
}

} // namespace record_ids

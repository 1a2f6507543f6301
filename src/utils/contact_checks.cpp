/*
 * Tests one form field at a time and gives nullopt for a pass or the message to show. The patterns
 * are anchored at both ends, so the whole trimmed value has to fit, and they are static, so each
 * is built once.
 */
#include "utils/contact_checks.h"

#include <QRegularExpression>

namespace ContactChecks {

std::optional<QString> required(const QString& value) {
    if (value.trimmed().isEmpty()) return kRequired;
    return std::nullopt;
}

std::optional<QString> phone(const QString& value) {
    static const QRegularExpression plain(QStringLiteral("^[0-9]{10}$"));
    static const QRegularExpression international(QStringLiteral("^\\+91[0-9]{10}$"));
    static const QRegularExpression trunk(QStringLiteral("^0[0-9]{10}$"));
    const QString v = value.trimmed();
    if (v.isEmpty()) return std::nullopt;
    // Spaces or dashes inside the number fail, and so does "91" without the plus: that makes
    // twelve digits, which none of the three patterns takes.
    if (plain.match(v).hasMatch() || international.match(v).hasMatch() || trunk.match(v).hasMatch())
        return std::nullopt;
    return kBadPhone;
}

std::optional<QString> email(const QString& value) {
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
    const QString v = value.trimmed();
    if (v.isEmpty() || pattern.match(v.toLower()).hasMatch()) return std::nullopt;
    return kBadEmail;
}

std::optional<QString> gst(const QString& value) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z]{1}[1-9A-Z]{1}Z[0-9A-Z]{1}$"));
    const QString v = value.trimmed();
    // Capitals are made only for the match; the caller's text stays as typed, so a value in small
    // letters passes unchanged.
    if (v.isEmpty() || pattern.match(v.toUpper()).hasMatch()) return std::nullopt;
    return kBadGst;
}

} // namespace ContactChecks

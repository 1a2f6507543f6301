/*
 * Decides at each edit whether the whole text of a numeric field may stand. Both validators answer
 * Acceptable or Invalid, never Intermediate, so even a lone "." counts as finished input.
 */
#include "widgets/input_formatters.h"

namespace {

const QRegularExpression& digits() {
    // Anchored at the very end: "$" alone would let a trailing line feed through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    return pattern;
}

const QRegularExpression& decimal() {
    // Both runs of digits may be empty, so "12." and ".5" match, while "1.2.3" fails at its second
    // point.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]*\\.?[0-9]*")));
    return pattern;
}

} // namespace

bool WholeNumberInputFormatter::accepts(const QString& text) {
    return text.isEmpty() || digits().match(text).hasMatch();
}

QValidator::State WholeNumberInputFormatter::validate(QString& input, int&) const {
    return accepts(input) ? Acceptable : Invalid;
}

bool DecimalInputFormatter::accepts(const QString& text) { return text.isEmpty() || decimal().match(text).hasMatch(); }

QValidator::State DecimalInputFormatter::validate(QString& input, int&) const {
    return accepts(input) ? Acceptable : Invalid;
}

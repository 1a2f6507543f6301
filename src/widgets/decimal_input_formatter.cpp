#include "widgets/decimal_input_formatter.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& decimal() {
    // Anchored at the very end: "$" alone would let a trailing line feed through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]*\\.?[0-9]*")));
    return pattern;
}

} // namespace

bool DecimalInputFormatter::accepts(const QString& text) { return text.isEmpty() || decimal().match(text).hasMatch(); }

QValidator::State DecimalInputFormatter::validate(QString& input, int&) const {
    return accepts(input) ? Acceptable : Invalid;
}

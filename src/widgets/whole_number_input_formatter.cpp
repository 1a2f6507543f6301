#include "widgets/whole_number_input_formatter.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& digits() {
    // Anchored at the very end: "$" alone would let a trailing line feed through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    return pattern;
}

} // namespace

bool WholeNumberInputFormatter::accepts(const QString& text) {
    return text.isEmpty() || digits().match(text).hasMatch();
}

QValidator::State WholeNumberInputFormatter::validate(QString& input, int&) const {
    return accepts(input) ? Acceptable : Invalid;
}

#pragma once

#include <QValidator>

// Keeps a numeric field to a decimal number, refusing an edit as WholeNumberInputFormatter does
// (ASCII digits only, the empty text allowed). Digits with at most one decimal point anywhere:
// "12.5", ".5", "12." and a lone "." are kept while typing; a second point, a sign, a blank, a
// grouping comma or an exponent is refused.
class DecimalInputFormatter : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    static bool accepts(const QString& text);
};

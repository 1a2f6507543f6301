#pragma once

#include <QRegularExpression>
#include <QValidator>

// Keep numeric fields numeric. Set on a line edit, each refuses an edit whose whole resulting text
// does not fit (the field keeps what it had); an empty field is always allowed. Digits are ASCII
// only: other scripts' digits would not read back as numbers.
class WholeNumberInputFormatter : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    // The empty text, or one or more digits.
    static bool accepts(const QString& text);
};

// Digits with at most one decimal point anywhere: "12.5", ".5", "12." and a lone "." are kept while
// typing; a second point, a sign, a blank, a grouping comma or an exponent is refused.
class DecimalInputFormatter : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    static bool accepts(const QString& text);
};

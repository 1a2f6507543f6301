#pragma once

#include <QValidator>

// Keeps a numeric field to a whole number. Set on a line edit, it refuses an edit whose whole
// resulting text does not fit (the field keeps what it had); an empty field is always allowed.
// Digits are ASCII only: other scripts' digits would not read back as numbers.
class WholeNumberInputFormatter : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    // The empty text, or one or more digits.
    static bool accepts(const QString& text);
};

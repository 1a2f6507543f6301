#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "widgets/whole_number_input_formatter.h"

// The parts the two quantity dialogs are made of.
namespace billing {

namespace quantity_fields {

// A whole number read from a digits-only field, or `fallback` when the text is not one.
inline int wholeNumber(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

// What a typed quantity is for a line whose stock is counted in whole units.
enum class Typed { whole, fraction, notANumber };

inline constexpr const char* kWholeUnitsOnly = "Whole units only";

// A quantity field keeps every character typed, so a "1.5" is refused as a fraction rather than
// read as 15; "2" and "2.0" are whole, an empty or non-numeric text is no number.
inline Typed readQuantity(const QString& text, int& whole) {
    const QString trimmed = text.trimmed();
    whole = 0;
    bool ok = false;
    const int asInt = trimmed.toInt(&ok);
    if (ok) {
        whole = asInt;
        return Typed::whole;
    }
    const double asNumber = trimmed.toDouble(&ok);
    // toDouble also reads "inf", "nan" and exponents; only plain decimals count as typed numbers.
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]*\\.[0-9]*")));
    if (!ok || !decimal.match(trimmed).hasMatch() || !std::isfinite(asNumber)) return Typed::notANumber;
    if (asNumber != std::trunc(asNumber)) return Typed::fraction;
    if (std::fabs(asNumber) > double(std::numeric_limits<int>::max())) return Typed::notANumber;
    whole = int(asNumber);
    return Typed::whole;
}

inline QPushButton* plainButton(const QString& label, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    // Enter belongs to the fields; no button of the dialog takes it by itself.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The dialog's foot: "CANCEL" (object name "cancel"), which rejects it, and `confirm` ("confirm") at
// the end.
inline QPushButton* footButtons(QDialog* dialog, QVBoxLayout* column, const QString& confirm) {
    auto* buttons = new QHBoxLayout;
    auto* no = plainButton(QStringLiteral("CANCEL"), dialog);
    no->setObjectName(QStringLiteral("cancel"));
    auto* yes = plainButton(confirm, dialog);
    yes->setObjectName(QStringLiteral("confirm"));
    buttons->addStretch(1);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    column->addLayout(buttons);
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    return yes;
}

// Enter in the quantity `field` and a press of `confirm` both run `submit`; the field takes the
// focus with its text selected, so the number typed replaces the one shown.
template <class Dialog>
void submitFrom(Dialog* dialog, QLineEdit* field, QPushButton* confirm, void (Dialog::*submit)()) {
    QObject::connect(field, &QLineEdit::returnPressed, dialog, submit);
    QObject::connect(confirm, &QPushButton::clicked, dialog, submit);
    field->setFocus();
    field->selectAll();
}

// A number field with its unit after the number. A digits-only field refuses every other key
// without a sign; a quantity field takes what is typed and its dialog says what it cannot take.
enum class Keys { digitsOnly, asTyped };

inline QLineEdit* unitField(const QString& objectName, const QString& unit, QVBoxLayout* column, QWidget* parent,
                            Keys keys = Keys::digitsOnly) {
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    if (keys == Keys::digitsOnly) field->setValidator(new WholeNumberInputFormatter(field));
    field->setInputMethodHints(keys == Keys::digitsOnly ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
    row->addWidget(field, 1);
    row->addWidget(new QLabel(unit, parent));
    column->addLayout(row);
    return field;
}

} // namespace quantity_fields

} // namespace billing

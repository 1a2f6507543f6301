#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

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

inline QPushButton* plainButton(const QString& label, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    // Enter belongs to the fields; no button of the dialog takes it by itself.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// A digits-only field with its unit after the number.
inline QLineEdit* unitField(const QString& objectName, const QString& unit, QVBoxLayout* column, QWidget* parent) {
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setValidator(new WholeNumberInputFormatter(field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    row->addWidget(field, 1);
    row->addWidget(new QLabel(unit, parent));
    column->addLayout(row);
    return field;
}

inline QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 700; color: #6b7280;"));
    return label;
}

} // namespace quantity_fields

} // namespace billing

#pragma once

#include <QString>
#include <optional>

// The checks of a party's contact fields, the same on the customer and the supplier forms. Each
// gives the message shown under its field, or none when the value passes; a blank value passes
// every check but the required one. Values are trimmed before they are checked.
namespace ContactChecks {
inline const QString kRequired = QStringLiteral("Required");
inline const QString kBadPhone = QStringLiteral("Enter valid 10-digit phone number");
inline const QString kBadEmail = QStringLiteral("Enter valid email address");
inline const QString kBadGst = QStringLiteral("Invalid GSTIN format");

std::optional<QString> required(const QString& value);
// Ten digits, or "+91" or "0" before ten digits.
std::optional<QString> phone(const QString& value);
// Compared in small letters; the address is stored as typed.
std::optional<QString> email(const QString& value);
// Compared in capitals: two digits, five letters, four digits, a letter, 1-9 or a letter, "Z", a
// digit or a letter.
std::optional<QString> gst(const QString& value);
} // namespace ContactChecks

#pragma once

#include <QString>
#include <optional>

// The states of the GST state-code table and the checks on a GSTIN.
namespace GstPlaces {

// Trimmed and in small letters; none reads as empty. " Karnataka" and "karnataka " are one state.
QString normaliseState(const std::optional<QString>& state);

// "NN-State name" of a state name (matched trimmed and ignoring case, "&" read as "and"), or of a
// two-digit state code; none when the table does not know it.
std::optional<QString> placeOfState(const QString& stateName);
std::optional<QString> placeOfCode(const QString& twoDigits);
// The place of the state a GSTIN's first two digits name.
std::optional<QString> placeOfGstin(const std::optional<QString>& gstin);

// A buyer's state: the one its record names, else the name of the state its GSTIN's first two
// digits give; none when neither says.
std::optional<QString> buyerState(const std::optional<QString>& state, const std::optional<QString>& gstin);

// The GSTIN's last character is the base-36 checksum of its first fourteen.
bool gstinCheckDigitHolds(const QString& gstin);
// A GSTIN that passes both the form of the contact checks and its check digit.
bool isValidGstin(const QString& gstin);

} // namespace GstPlaces

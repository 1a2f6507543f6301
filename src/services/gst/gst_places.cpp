/*
 * Resolves state names, two-digit codes and GSTINs to a place written as code, hyphen and name,
 * and verifies a GSTIN's check digit. Names and codes both end in one main table; a second table
 * of alternative names leads back to it by code. Names are compared in a folded form, through a
 * lookup built on first use and then kept.
 */
#include "services/gst/gst_places.h"

#include <QHash>
#include <array>

#include "utils/contact_checks.h"

namespace GstPlaces {

namespace {

struct StateCode {
    const char* code;
    const char* name;
};

// The GST state-code table.
constexpr std::array<StateCode, 39> kStates{{
    {"01", "Jammu and Kashmir"},
    {"02", "Himachal Pradesh"},
    {"03", "Punjab"},
    {"04", "Chandigarh"},
    {"05", "Uttarakhand"},
    {"06", "Haryana"},
    {"07", "Delhi"},
    {"08", "Rajasthan"},
    {"09", "Uttar Pradesh"},
    {"10", "Bihar"},
    {"11", "Sikkim"},
    {"12", "Arunachal Pradesh"},
    {"13", "Nagaland"},
    {"14", "Manipur"},
    {"15", "Mizoram"},
    {"16", "Tripura"},
    {"17", "Meghalaya"},
    {"18", "Assam"},
    {"19", "West Bengal"},
    {"20", "Jharkhand"},
    {"21", "Odisha"},
    {"22", "Chhattisgarh"},
    {"23", "Madhya Pradesh"},
    {"24", "Gujarat"},
    {"25", "Daman and Diu"},
    {"26", "Dadra and Nagar Haveli and Daman and Diu"},
    {"27", "Maharashtra"},
    {"28", "Andhra Pradesh (Old)"},
    {"29", "Karnataka"},
    {"30", "Goa"},
    {"31", "Lakshadweep"},
    {"32", "Kerala"},
    {"33", "Tamil Nadu"},
    {"34", "Puducherry"},
    {"35", "Andaman and Nicobar Islands"},
    {"36", "Telangana"},
    {"37", "Andhra Pradesh"},
    {"38", "Ladakh"},
    {"97", "Other Territory"},
}};

// Names still written for some states.
constexpr std::array<StateCode, 6> kOtherNames{{
    {"21", "Orissa"},
    {"34", "Pondicherry"},
    {"07", "New Delhi"},
    {"05", "Uttaranchal"},
    {"35", "Andaman and Nicobar"},
    {"37", "Andhra"},
}};

// The ampersand is replaced before the spaces are collapsed, so "Jammu & Kashmir" and
// "Jammu&Kashmir" both become "jammu and kashmir".
QString folded(const QString& name) {
    QString text = name.trimmed().toLower();
    text.replace(u'&', QStringLiteral(" and "));
    return text.simplified();
}

QString place(const StateCode& s) { return QString::fromLatin1(s.code) + u'-' + QString::fromLatin1(s.name); }

// Digits stand for 0 to 9 and capitals for 10 to 35. Small letters give -1, so callers must raise
// the text to capitals first.
int value36(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'A' && c <= u'Z') return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

QString normaliseState(const std::optional<QString>& state) { return state ? state->trimmed().toLower() : QString(); }

std::optional<QString> placeOfState(const QString& stateName) {
    // Every bill of a return asks for its place: the table's names are folded once, the table's
    // own names before the older ones, and the first of a name is the one it reads as.
    static const QHash<QString, std::optional<QString>> places = [] {
        QHash<QString, std::optional<QString>> byName;
        const auto add = [&byName](const char* name, std::optional<QString> at) {
            const QString key = folded(QString::fromLatin1(name));
            if (!byName.contains(key)) byName.insert(key, std::move(at));
        };
        for (const StateCode& s : kStates) add(s.name, place(s));
        // "Orissa" is stored with the place of code 21 and so reads as "21-Odisha".
        for (const StateCode& other : kOtherNames) add(other.name, placeOfCode(QString::fromLatin1(other.code)));
        return byName;
    }();
    const QString wanted = folded(stateName);
    if (wanted.isEmpty()) return std::nullopt;
    // Two digits are taken as a code and never looked up as a name: "29" gives "29-Karnataka",
    // "99" gives none.
    if (wanted.size() == 2 && wanted.at(0).isDigit() && wanted.at(1).isDigit()) return placeOfCode(wanted);
    return places.value(wanted);
}

std::optional<QString> placeOfCode(const QString& twoDigits) {
    for (const StateCode& s : kStates)
        if (QLatin1String(s.code) == twoDigits) return place(s);
    return std::nullopt;
}

// Only the first two characters are looked at, so a partial or invalid GSTIN still gives a place
// when they match a code.
std::optional<QString> placeOfGstin(const std::optional<QString>& gstin) {
    if (!gstin) return std::nullopt;
    const QString text = gstin->trimmed();
    if (text.size() < 2) return std::nullopt;
    return placeOfCode(text.left(2));
}

std::optional<QString> buyerState(const std::optional<QString>& state, const std::optional<QString>& gstin) {
    if (state && !state->trimmed().isEmpty()) return state;
    const std::optional<QString> place = placeOfGstin(gstin);
    if (!place) return std::nullopt;
    // The codes hold no hyphen, so the first one ends the code: "29-Karnataka" gives "Karnataka".
    return place->mid(place->indexOf(u'-') + 1);
}

bool gstinCheckDigitHolds(const QString& gstin) {
    const QString text = gstin.trimmed().toUpper();
    if (text.size() != 15) return false;
    int sum = 0;
    for (int i = 0; i < 14; ++i) {
        const int v = value36(text.at(i));
        if (v < 0) return false;
        // Weights alternate 1, 2 from the left, and a product adds its two base-36 digits: Z in
        // second place is 35 × 2 = 70, which adds 1 + 34 = 35.
        const int product = v * (i % 2 == 0 ? 1 : 2);
        sum += product / 36 + product % 36;
    }
    // The outer remainder turns 36 into 0: a sum of 100 leaves 28 and needs 8, a sum of 72 leaves
    // 0 and needs 0. A last character that is no base-36 digit reads as -1 and matches no check
    // value.
    const int check = (36 - sum % 36) % 36;
    return value36(text.at(14)) == check;
}

bool isValidGstin(const QString& gstin) {
    if (gstin.trimmed().isEmpty()) return false;
    // The contact check returns a value when it objects, so no value is the pass. It gets the text
    // as given, while the check digit trims and capitalises for itself.
    return !ContactChecks::gst(gstin).has_value() && gstinCheckDigitHolds(gstin);
}

} // namespace GstPlaces

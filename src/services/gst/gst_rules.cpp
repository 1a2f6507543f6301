/*
 * Settles small GST questions in free functions that keep no state, from comparing an amount with
 * zero to choosing a place of supply. State names and GSTINs are resolved by GstPlaces and the
 * large-invoice limit by the statutory tables. What is decided here is the rounding, the order in
 * which sources are tried and the fallback when none of them answers.
 */
#include "services/gst/gst_rules.h"

#include <QLocale>
#include <cmath>

#include "models/party.h"
#include "models/vendor.h"
#include "services/gst/gst_places.h"
#include "services/statutory/statutory_tables.h"
#include "utils/round.h"

namespace GstRules {

int sign2(double amount) {
    // round2 rounds the exact binary value, and no double is exactly half a paisa: it is nonzero
    // exactly when the amount reaches the double nearest 0.005 (which lies just above it) either
    // way. Comparing spares a text round trip on every line a return looks at.
    if (amount >= 0.005) return 1;
    if (amount <= -0.005) return -1;
    return 0;
}

QString rateText(double gstRate) { return QString::number(gstRate, 'g', QLocale::FloatingPointShortest) + u'%'; }

bool isRegistered(const std::optional<QString>& gstin) {
    return gstin && GstPlaces::isValidGstin(gstin->trimmed().toUpper());
}

double taxInside(double amount, double rate) {
    // Written as a negation so that NaN is turned away along with zero and negative rates.
    if (!(rate > 0)) return 0;
    // The amount is rounded before the tax is taken out, and the result once more: 1180 at 18 %
    // gives 1180 × 18 / 118 = 180.
    return round2(round2(amount) * rate / (100.0 + rate));
}

double largeInvoiceLimit(const QDate& invoiceDate) {
    // A bill without a date is held to the latest limit.
    return statutory::b2clLimit(invoiceDate.isValid() ? invoiceDate : QDate(9999, 12, 31));
}

QString uqcOf(const QString& unit) {
    const QString u = unit.trimmed().toLower();
    const auto any = [&u](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (u == QLatin1String(n)) return true;
        return false;
    };
    if (any({"pc",    "pcs",    "piece",   "pieces", "no",     "nos",     "number",   "numbers", "unit",
             "units", "tablet", "tablets", "tab",    "tabs",   "capsule", "capsules", "cap",     "caps",
             "strip", "strips", "pack",    "packs",  "packet", "packets", "pkt"}))
        return QStringLiteral("NOS-NUMBERS");
    if (any({"bottle", "bottles", "btl"})) return QStringLiteral("BTL-BOTTLES");
    if (any({"box", "boxes"})) return QStringLiteral("BOX-BOX");
    if (any({"kg", "kgs", "kilogram", "kilograms"})) return QStringLiteral("KGS-KILOGRAMS");
    if (any({"g", "gm", "gms", "gram", "grams", "gramme", "grammes"})) return QStringLiteral("GMS-GRAMMES");
    if (any({"l", "lt", "ltr", "ltrs", "litre", "litres", "liter", "liters"})) return QStringLiteral("LTR-LITRES");
    if (any({"ml", "mls", "millilitre", "millilitres", "milliliter", "milliliters"}))
        return QStringLiteral("MLT-MILILITRE");
    // A name must match in full, so "10 strips", an unlisted spelling and an empty unit all end
    // here.
    return QStringLiteral("OTH-OTHERS");
}

std::optional<QString> placeOfSupply(const std::optional<QString>& deliveryState, const Customer* customer,
                                     const std::optional<QString>& gstin, bool interState,
                                     const std::optional<Vendor>& shop) {
    // A state the table cannot place does not end the search; the next source is tried.
    if (deliveryState)
        if (auto place = GstPlaces::placeOfState(*deliveryState)) return place;
    if (customer && customer->state)
        if (auto place = GstPlaces::placeOfState(*customer->state)) return place;
    if (auto place = GstPlaces::placeOfGstin(gstin)) return place;
    // Has to come before the shop's state, which would make a supply across states look like one
    // within the shop's own.
    if (interState) return std::nullopt;
    if (!shop || shop->state.trimmed().isEmpty()) return QStringLiteral("00-Unknown");
    if (auto place = GstPlaces::placeOfState(shop->state)) return place;
    // A shop state unknown to the table is given back as written, with no code in front.
    return shop->state;
}

} // namespace GstRules

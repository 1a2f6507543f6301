#include <gtest/gtest.h>

#include "services/gst/gst_places.h"

namespace {

struct PlaceCase {
    const char* typed;
    std::optional<QString> place;
};

// What a bill's delivery state or a customer's state reads as: the table's names however they are
// spaced, cased or written with "&", the older names of a few states, two-digit codes, and none for
// what the table does not know.
TEST(GstPlaces, AStateNameReadsAsItsPlaceInTheTable) {
    const PlaceCase cases[] = {
        {"Karnataka", QStringLiteral("29-Karnataka")},
        {"  tamil   NADU ", QStringLiteral("33-Tamil Nadu")},
        {"Jammu & Kashmir", QStringLiteral("01-Jammu and Kashmir")},
        {"Dadra & Nagar Haveli & Daman & Diu", QStringLiteral("26-Dadra and Nagar Haveli and Daman and Diu")},
        {"Andhra Pradesh", QStringLiteral("37-Andhra Pradesh")},
        {"andhra pradesh (old)", QStringLiteral("28-Andhra Pradesh (Old)")},
        {"Orissa", QStringLiteral("21-Odisha")},
        {"new delhi", QStringLiteral("07-Delhi")},
        {"Andhra", QStringLiteral("37-Andhra Pradesh")},
        {"Andaman & Nicobar", QStringLiteral("35-Andaman and Nicobar Islands")},
        {"27", QStringLiteral("27-Maharashtra")},
        {"99", std::nullopt},
        {"Atlantis", std::nullopt},
        {"Karnataka State", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
    };
    for (const PlaceCase& c : cases) EXPECT_EQ(GstPlaces::placeOfState(QString::fromUtf8(c.typed)), c.place) << c.typed;
}

// A buyer's state is the one its record names; without one, the state its GSTIN's first two
// digits give; without either, none.
TEST(GstPlaces, ABuyersStateComesFromItsGstinWhenItsRecordNamesNone) {
    struct Case {
        std::optional<QString> state;
        std::optional<QString> gstin;
        std::optional<QString> buyer;
    };
    const Case cases[] = {
        {QStringLiteral("Kerala"), QStringLiteral("29AAKFA1234C1ZW"), QStringLiteral("Kerala")},
        {std::nullopt, QStringLiteral("29AAKFA1234C1ZW"), QStringLiteral("Karnataka")},
        {QStringLiteral("   "), QStringLiteral(" 32AAHFM7315P1ZZ"), QStringLiteral("Kerala")},
        {std::nullopt, QStringLiteral("99AAKFA1234C1ZW"), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, QStringLiteral("2"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GstPlaces::buyerState(c.state, c.gstin), c.buyer) << qPrintable(c.gstin.value_or(QStringLiteral("-")));
}

} // namespace

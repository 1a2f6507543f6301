/*
 * Checks the three functions that deal with a typed payment mode. Normalizing gives one spelling
 * to compare by, the bank test sorts modes into bank and other, and the naming function gives the
 * text for the customer. The same mode typed with other case, spaces or hyphens has to come out
 * alike in all three.
 */
#include "models/payment_mode.h"

#include <gtest/gtest.h>

TEST(PaymentMode, NormalizesTypedModes) {
    struct Case {
        QString mode;
        QString normal;
    };
    // White space at the ends goes first, the text is lower-cased, and each run of spaces and
    // hyphens becomes one underscore: "net - banking" gives "net_banking". A slash is left alone.
    const std::vector<Case> cases{
        {" Bank Transfer ", "bank_transfer"},
        {"Net-Banking", "net_banking"},
        {"net - banking", "net_banking"},
        {"UPI", "upi"},
        {"NEFT/RTGS", "neft/rtgs"},
        {"\tcash\n", "cash"},
        {"bank\t-\u00A0 transfer", "bank_transfer"}, // tab, hyphen and no-break space make one run
        {"a--b", "a_b"},
        {"-upi-", "_upi_"}, // hyphens are not trimmed, only white space
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(normalizePaymentMode(c.mode), c.normal) << c.mode.toStdString();
}

TEST(PaymentMode, ClassesBankAndCashModes) {
    struct Case {
        QString mode;
        bool bank;
    };
    // The whole mode has to match, so "upi payment", "cheques" and "NEFT/RTGS" are not bank modes,
    // and neither is an empty one.
    const std::vector<Case> cases{
        {"bank_transfer", true}, {"Bank Transfer", true},
        {"upi", true},           {"Card", true},
        {"cheque", true},        {"netbanking", true},
        {"Net Banking", true},   {"net-banking", true},
        {"NEFT", true},          {"rtgs", true},
        {"imps", true},          {"Wallet", true},
        {" online ", true},      {"", false},
        {"cash", false},         {"Cash", false},
        {"credit", false},       {"NEFT/RTGS", false},
        {"bank", false},         {"upi payment", false},
        {"cheques", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isBankPaymentMode(c.mode), c.bank) << c.mode.toStdString();
}

TEST(PaymentMode, NamesAModeAsTheCustomerReadsIt) {
    // Known modes get a fixed name however they are typed. An unknown one such as " Pine Labs " is
    // only trimmed and keeps its own capitals.
    const std::pair<QString, QString> cases[] = {
        {"upi", "UPI"},           {" UPI ", "UPI"},
        {"cash", "Cash"},         {"Cash", "Cash"},
        {"bank_transfer", "Bank Transfer"}, {"Bank Transfer", "Bank Transfer"},
        {"net-banking", "Net Banking"},     {"neft", "NEFT"},
        {"Credit", "Credit"},     {"", ""},
        {" Pine Labs ", "Pine Labs"},
    };
    for (const auto& [mode, name] : cases) EXPECT_EQ(paymentModeName(mode), name) << mode.toStdString();
}

/*
 * Pins down the exact text a request signature covers and the signature made from it.
 * canonicalJson turns a value into text, canonicalString chooses between body and fallback, and
 * the fingerprint is an HMAC-SHA256 of the result in hex. Requests to the cloud are signed with
 * the installation key, while LAN sync uses a separate secret that has to be set first. A changed
 * character in the canonical text changes the signature, so the expected strings are compared
 * literally.
 */
#include <gtest/gtest.h>

#include "utils/ordered_json.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"

namespace {

// Inserts the members in the order listed, so sorted keys in an expected text are the work of
// canonicalJson and not of this helper.
OrderedJson object(std::initializer_list<std::pair<const char*, OrderedJson>> members) {
    OrderedJson o = OrderedJson::object();
    for (const auto& [key, value] : members) o.insert(QString::fromUtf8(key), value);
    return o;
}

TEST(RequestSigning, CanonicalJsonOfTheCasesTheCloudChecks) {
    struct Case {
        const char* name;
        OrderedJson value;
        QString expected;
    };
    OrderedJson list = OrderedJson::array();
    list.append(1).append(2.5).append(nullptr).append(OrderedJson::array()).append(OrderedJson::object());
    // Keys sort by character code: B is 66, _ is 95 and a is 97, hence B, _, a. Small reals are
    // written without an exponent and rounded to eight decimals: 2.5e-7 just fits as 0.00000025,
    // while 1e-9 rounds to 0.
    const std::vector<Case> cases = {
        {"keys sorted, texts and truth values", object({{"username", "ab"}, {"forceSwitch", false}, {"deviceId", "x"}}),
         QStringLiteral(R"({"deviceId":"x","forceSwitch":false,"username":"ab"})")},
        {"upper case before underscore before lower case", object({{"a", 1}, {"_", 2}, {"B", 3}}),
         QStringLiteral(R"({"B":3,"_":2,"a":1})")},
        {"backslash kept, quote and line feed escaped", OrderedJson(QStringLiteral("a\\b\"c\nd\te")),
         QStringLiteral("\"a\\b\\\"c\\nd\te\"")},
        {"keys are not escaped", object({{"k\"ey", "v"}}), QStringLiteral("{\"k\"ey\":\"v\"}")},
        {"integer and real keep their kinds", object({{"i", 5}, {"r", 5.0}, {"n", -2.0}}),
         QStringLiteral(R"({"i":5,"n":-2.0,"r":5.0})")},
        {"nested lists", list, QStringLiteral("[1,2.5,null,[],{}]")},
        {"plain reals", object({{"a", 0.25}, {"b", 1234.5}, {"c", 0.000001}}),
         QStringLiteral(R"({"a":0.25,"b":1234.5,"c":0.000001})")},
        {"small reals with eight decimals", object({{"a", 1e-7}, {"b", 2.5e-7}, {"c", 1e-9}}),
         QStringLiteral(R"({"a":0.0000001,"b":0.00000025,"c":0})")},
        {"huge reals lose trailing exponent zeros", OrderedJson(1e30), QStringLiteral("1e+3")},
    };
    for (const auto& c : cases) EXPECT_EQ(SecurityUtils::canonicalJson(c.value), c.expected) << c.name;
    // The members take 14, 19 and 15 characters, and two commas and two braces make 52, which
    // leaves no room for spaces after colons or commas.
    EXPECT_EQ(SecurityUtils::canonicalJson(cases[0].value).size(), 52);
}

TEST(RequestSigning, WhatIsSignedForTextsBodiesAndFallbacks) {
    struct Case {
        const char* name;
        std::optional<OrderedJson> data;
        std::optional<QString> fallback;
        QString expected;
    };
    // Blankness only decides whether the fallback is used: "  \n" gives way to "users", yet "
    // ADM-1 " is signed with its spaces. A text that happens to hold JSON is not parsed, so its
    // key order and inner space stay, whereas a real list is written out canonically as [17,18].
    const std::vector<Case> cases = {
        {"no body, no fallback", std::nullopt, std::nullopt, QString()},
        {"no body, fallback", std::nullopt, QStringLiteral("refresh"), QStringLiteral("refresh")},
        {"blank text takes the fallback", OrderedJson(QStringLiteral("  \n")), QStringLiteral("users"),
         QStringLiteral("users")},
        {"a JSON text is signed byte for byte", OrderedJson(QStringLiteral("{\"b\":1, \"a\":2}")), std::nullopt,
         QStringLiteral("{\"b\":1, \"a\":2}")},
        {"a text is not trimmed", OrderedJson(QStringLiteral(" ADM-1 ")), QStringLiteral("x"),
         QStringLiteral(" ADM-1 ")},
        {"a list body ignores the fallback", OrderedJson::array().append(17).append(18), QStringLiteral("ack"),
         QStringLiteral("[17,18]")},
    };
    for (const auto& c : cases) EXPECT_EQ(SecurityUtils::canonicalString(c.data, c.fallback), c.expected) << c.name;
}

TEST(RequestSigning, SignatureIsHmacOfTheCanonicalTextUnderTheSigningKey) {
    MemorySecureStore store;
    const QString key = QStringLiteral("test_key_0123456789abcdefghijklmnopqr");
    // Checked first because the comparisons below rely on the service signing with exactly this
    // key.
    ASSERT_TRUE(SecurityUtils::isValidSigningKey(key));
    SecurityUtils security(store, key);
    const OrderedJson whole = object({{"amount", 5}});
    const OrderedJson real = object({{"amount", 5.0}});
    const QString signature = security.calculateFingerprint(whole);
    EXPECT_EQ(signature, SecurityUtils::hmacSha256Hex(key, QStringLiteral(R"({"amount":5})")));
    // SHA-256 gives 32 bytes, written as two hex digits each; the next check requires those digits
    // in lower case.
    EXPECT_EQ(signature.size(), 64);
    EXPECT_EQ(signature, signature.toLower());
    // The signed texts are {"amount":5} and {"amount":5.0}, so a number that changes kind on its
    // way invalidates the signature.
    EXPECT_NE(signature, security.calculateFingerprint(real));
    EXPECT_EQ(security.getSecureHeaders(whole).value(QStringLiteral("X-App-Fingerprint")), signature);
    // A different installation key signs differently; an invalid key is not taken.
    SecurityUtils other(store, QStringLiteral("other_key_123456789abcdefghijklmnopqr"));
    EXPECT_NE(other.calculateFingerprint(whole), signature);
    EXPECT_FALSE(SecurityUtils::isValidSigningKey(QStringLiteral("short")));
    // As long as the accepted key above, 37 characters, so the refusal is due to the dashes and
    // not to the length.
    EXPECT_FALSE(SecurityUtils::isValidSigningKey(QStringLiteral("has-dash-0123456789abcdefghijklmnopqr")));
}

TEST(RequestSigning, LanSignaturesNeedTheShopsSecret) {
    MemorySecureStore store;
    SecurityUtils security(store, QStringLiteral("test_key_0123456789abcdefghijklmnopqr"));
    const OrderedJson body = object({{"changes", OrderedJson::array()}});
    // No built-in LAN key: nothing is signed or accepted before a shop's secret is set.
    EXPECT_FALSE(security.hasLanSyncSecret());
    EXPECT_FALSE(security.calculateSyncFingerprint(body).has_value());
    // Offers a fingerprint made with the installation key, which must not stand in for the shop's
    // secret.
    EXPECT_FALSE(security.verifySyncFingerprint(body, std::nullopt, security.calculateFingerprint(body)));

    security.setLanSyncSecret(QStringLiteral("shop-secret"));
    // Without a body the fallback text is what gets signed, here a string of digits.
    const auto signature = security.calculateSyncFingerprint(std::nullopt, QStringLiteral("1765800000000"));
    ASSERT_TRUE(signature.has_value());
    EXPECT_EQ(*signature, SecurityUtils::hmacSha256Hex(QStringLiteral("shop-secret"), QStringLiteral("1765800000000")));
    EXPECT_TRUE(security.verifySyncFingerprint(std::nullopt, QStringLiteral("1765800000000"), *signature));
    // Only the last digit differs, and the same signature no longer matches.
    EXPECT_FALSE(security.verifySyncFingerprint(std::nullopt, QStringLiteral("1765800000001"), *signature));

    security.setLanSyncSecret(QString());
    EXPECT_FALSE(security.calculateSyncFingerprint(body).has_value());
    // This signature was accepted a moment ago; once the secret has been cleared, it is refused
    // like any other.
    EXPECT_FALSE(security.verifySyncFingerprint(std::nullopt, QStringLiteral("1765800000000"), *signature));
}

} // namespace

/*
 * Runs the contact field checks over one table of inputs, each with the exact result it must give.
 * A check returns no value when it accepts the text and a message when it refuses it, so a refusal
 * for the wrong reason fails too.
 */
#include <gtest/gtest.h>

#include "utils/contact_checks.h"

namespace {

using Check = std::optional<QString> (*)(const QString&);

// `check` is a plain function pointer, which lets one loop drive all four checks.
struct Case {
    const char* name;
    Check check;
    const char* value;
    std::optional<QString> expected;
};

// Blank text is refused by `required` alone; the phone, e-mail and GSTIN checks let it pass, so
// those fields are optional. Outer blanks around a phone number are accepted, inner ones are not.
// Near misses sit beside valid forms: "+919876543210" passes, while the same digits without the
// plus are refused.
TEST(ContactChecks, EachFieldAcceptsItsFormsAndNamesWhatIsWrong) {
    const std::optional<QString> pass;
    const std::vector<Case> cases = {
        {"name given", ContactChecks::required, " Asha ", pass},
        {"name blank", ContactChecks::required, "   ", ContactChecks::kRequired},
        {"name empty", ContactChecks::required, "", ContactChecks::kRequired},

        {"ten digits", ContactChecks::phone, "9876543210", pass},
        {"+91 and ten digits", ContactChecks::phone, "+919876543210", pass},
        {"0 and ten digits", ContactChecks::phone, "09876543210", pass},
        {"padded", ContactChecks::phone, "  9876543210 ", pass},
        {"blank phone", ContactChecks::phone, "  ", pass},
        {"a blank among the digits", ContactChecks::phone, "98765 43210", ContactChecks::kBadPhone},
        {"+91 and nine digits", ContactChecks::phone, "+91987654321", ContactChecks::kBadPhone},
        {"nine digits", ContactChecks::phone, "987654321", ContactChecks::kBadPhone},
        {"91 without the plus", ContactChecks::phone, "919876543210", ContactChecks::kBadPhone},
        {"letters", ContactChecks::phone, "98765abcde", ContactChecks::kBadPhone},

        {"capitals", ContactChecks::email, "A@B.CO", pass},
        {"subdomain", ContactChecks::email, "Orders@Ramesh.CO.in", pass},
        {"blank e-mail", ContactChecks::email, "", pass},
        {"no top-level part", ContactChecks::email, "orders@ramesh", ContactChecks::kBadEmail},
        {"no at sign", ContactChecks::email, "orders.ramesh.in", ContactChecks::kBadEmail},
        {"one-letter top level", ContactChecks::email, "a@b.c", ContactChecks::kBadEmail},

        {"small letters", ContactChecks::gst, "27aaaaa0000a1z5", pass},
        {"capitals GSTIN", ContactChecks::gst, "29AAKFA1234C1Z5", pass},
        {"blank GSTIN", ContactChecks::gst, " ", pass},
        {"14 characters", ContactChecks::gst, "27AAAAA0000A1Z", ContactChecks::kBadGst},
        {"0 in the thirteenth place", ContactChecks::gst, "27ABCDE1234F0Z5", ContactChecks::kBadGst},
        {"no Z in the fourteenth place", ContactChecks::gst, "27ABCDE1234F1Y5", ContactChecks::kBadGst},
        {"16 characters", ContactChecks::gst, "27ABCDE1234F1Z55", ContactChecks::kBadGst},
    };
    // Expects rather than asserts, so one failing row doesn't hide the rest; the row's name tells
    // which it was.
    for (const Case& c : cases) EXPECT_EQ(c.check(QString::fromUtf8(c.value)), c.expected) << c.name;
}

} // namespace

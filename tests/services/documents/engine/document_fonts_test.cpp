#include <gtest/gtest.h>

#include "services/documents/engine/document_fonts.h"

namespace {

struct Case {
    const char* name;
    QString text;
    QString printed;
    bool replaced;
};

} // namespace

// What the faces of the list cannot draw becomes U+FFFD and a control character a blank, each
// character judged by itself however often it comes, in either plane.
TEST(DocumentFaces, PrintsWhatTheFacesDrawAndReplacesTheRest) {
    const Case cases[] = {
        {"plain text", QStringLiteral("Paracetamol 500 mg ₹12.50"), QStringLiteral("Paracetamol 500 mg ₹12.50"), false},
        {"Indian scripts", QStringLiteral("पैरासिटामोल பாராசிட்டமால்"), QStringLiteral("पैरासिटामोल பாராசிட்டமால்"), false},
        {"controls", QStringLiteral("Tab\there\r\n"), QStringLiteral("Tab here  "), false},
        {"a private sign", QStringLiteral("Private") + QChar(0xE000) + QStringLiteral("use"),
         QStringLiteral("Private\uFFFDuse"), true},
        // U+1D5A0 is drawn (sans-serif mathematical A); U+D5A0, with the same low bits, is not.
        {"the planes apart", QString::fromUcs4(U"\U0001D5A0 \uD5A0"), QString::fromUcs4(U"\U0001D5A0 \uFFFD"), true},
        {"an undrawn supplementary sign", QString::fromUcs4(U"a\U0001D400b"), QStringLiteral("a\uFFFDb"), true},
        {"an unpaired half", QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("\uFFFDx"), false},
    };
    DocumentFaces faces;
    // Twice over, so that every answer is given once more after all the others.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            bool replaced = false;
            EXPECT_EQ(faces.printable(c.text, &replaced), c.printed) << c.name << ", pass " << pass + 1;
            EXPECT_EQ(replaced, c.replaced) << c.name << ", pass " << pass + 1;
        }
    }
}

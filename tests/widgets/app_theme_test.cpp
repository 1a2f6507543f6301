/*
 * Tests AppTheme::css, which replaces each @tone in a style sheet with its colour and turns a
 * /opacity suffix into an alpha value. An unknown tone stays in the text and is logged.
 */
#include <QLabel>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"

namespace {

TEST(AppThemeCss, WritesEachToneAsItsColour) {
    struct Case {
        const char* sheet;
        QString expected;
    };
    // An opacity of 0.5 becomes alpha 80 in hex, placed first as Qt's #AARRGGBB form wants it;
    // full opacity gives the plain six digits.
    const std::vector<Case> cases{
        {"color: #123456;", QStringLiteral("color: #123456;")},
        {"color: @inkMuted;", QStringLiteral("color: #6b7280;")},
        {"QLabel { color: @danger; border: 1px solid @line; }", QStringLiteral("QLabel { color: #c62828; border: 1px solid #e5e7eb; }")},
        {"background: @surface/0.5;", QStringLiteral("background: #80ffffff;")},
        {"background:@accent/1", QStringLiteral("background:#1565c0")},
        // A slash not followed by a figure is no opacity.
        {"color: @ink/*x*/;", QStringLiteral("color: #263238/*x*/;")},
        {"@success", QStringLiteral("#2e7d32")},
    };
    for (const Case& c : cases) EXPECT_EQ(AppTheme::css(QString::fromUtf8(c.sheet)), c.expected) << c.sheet;
}

TEST(AppThemeCss, AnUnknownToneIsLoggedAndLeftForQtToIgnore) {
    LogCapture log;
    EXPECT_EQ(AppTheme::css(u"color: @noSuchTone; background: @fill;"),
              QStringLiteral("color: @noSuchTone; background: #f5f5f5;"));
    EXPECT_TRUE(log.contains(QStringLiteral("@noSuchTone")));
}

TEST(AppThemeCss, ATranslucentToneReachesTheWidget) {
    QLabel label;
    label.setStyleSheet(AppTheme::css(u"QLabel { color: @shadow; }"));
    // Qt applies a style sheet to the palette when the widget is polished, which would otherwise
    // wait until it is shown.
    label.ensurePolished();
    EXPECT_EQ(label.palette().color(QPalette::WindowText), tone::shadow);
}

// The UI tests' watch: a sheet that skipped AppTheme::css fails the test that set it.
TEST(AppThemeCss, ASheetThatSkippedTheThemeFailsItsTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            QLabel label;
            label.setStyleSheet(QStringLiteral("color: @ink;"));
        },
        "unresolved tone");
    // This label stands outside the expected failure, so a complaint about a resolved sheet would
    // fail the test.
    QLabel resolved;
    resolved.setStyleSheet(AppTheme::css(u"color: @ink;"));
}

} // namespace

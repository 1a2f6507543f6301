/*
 * Checks that the key badges made by BillParts, as a label and as a button, have a border colour
 * different from their background, reading both from the style sheets.
 */
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <utility>

#include "widgets/bill_parts.h"

namespace {

// The fill and the outline a key badge's sheet gives it.
std::pair<QString, QString> fillAndOutline(const QString& sheet) {
    // A missing rule gives an empty string, which the caller must rule out before comparing. Lower
    // case keeps one colour spelled two ways from counting as two.
    static const QRegularExpression fill(QStringLiteral(R"(background:\s*(#[0-9A-Fa-f]+))"));
    static const QRegularExpression outline(QStringLiteral(R"(border:\s*1px solid\s*(#[0-9A-Fa-f]+))"));
    return {fill.match(sheet).captured(1).toLower(), outline.match(sheet).captured(1).toLower()};
}

TEST(BillParts, AKeyBadgeIsOutlinedInAToneApartFromItsFill) {
    QWidget host;
    const QLabel* label = BillParts::badge(QStringLiteral("F2"), &host);
    const QPushButton* button = BillParts::badgeButton(QStringLiteral("Ctrl+S"), &host);
    for (const QString& sheet : {label->styleSheet(), button->styleSheet()}) {
        const auto [fill, outline] = fillAndOutline(sheet);
        SCOPED_TRACE(sheet.toStdString());
        ASSERT_FALSE(fill.isEmpty());
        ASSERT_FALSE(outline.isEmpty());
        EXPECT_NE(fill, outline);
    }
}

} // namespace

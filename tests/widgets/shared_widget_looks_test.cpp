/*
 * Renders shared widgets under the light theme's style sheet and compares pixels, fonts and text
 * colours with the theme's named tones and sizes. The fixture's host carries the sheet, and
 * widgets created beneath it inherit it. Pixels are read from an off-screen image prefilled with
 * magenta, which exposes rounded corners; text colours and fonts come from the polished widget
 * itself. Nothing is shown on screen, so each widget must be polished before its looks are read.
 */
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

#include "widgets/app_theme.h"
#include "widgets/bill_parts.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/error_banner.h"
#include "widgets/stat_tile.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// The shared widgets take their looks from the application's sheet through their roles: a host
// carrying that sheet shows them as the application does.
class SharedWidgetLooks : public ::testing::Test {
protected:
    // The sheet is set before a test creates its widgets, so they find it on their parent when
    // they are polished.
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->setStyleSheet(AppTheme::lightTheme().styleSheet);
    }

    // `w` drawn at `size` over a colour no look uses, so what it leaves unpainted shows.
    static QImage drawn(QWidget* w, QSize size) {
        // Polishing resolves the sheet, which Qt otherwise puts off until a widget is first shown.
        // It comes before the fixed size, so that size limits from the sheet do not replace the
        // one asked for here.
        w->ensurePolished();
        w->setFixedSize(size);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(kUnpainted);
        // Passing `DrawChildren` alone leaves out `DrawWindowBackground`, which would fill the
        // corners and hide the magenta.
        w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // Looks up the colour by the widget's own foreground role, as labels and buttons use different
    // palette roles for their text.
    static QColor textColour(const QWidget* w) { return w->palette().color(w->foregroundRole()); }

    static inline const QColor kUnpainted{0xFF, 0x00, 0xFF};
    // Parent of the widgets the tests create with `new`, which it deletes when the fixture goes.
    std::unique_ptr<QWidget> host;
};

TEST_F(SharedWidgetLooks, AKeyBadgeLooksTheSameOnALabelAndOnAButtonAndIsOutlinedApartFromItsFill) {
    QLabel* label = BillParts::badge(QStringLiteral("F2"), host.get());
    QPushButton* button = BillParts::badgeButton(QStringLiteral("Ctrl+S"), host.get());
    // The texts are emptied so that no glyph covers the centre pixel read as the fill.
    label->setText(QString());
    button->setText(QString());
    const QImage a = drawn(label, QSize(40, 20));
    const QImage b = drawn(button, QSize(40, 20));
    // In a 40 by 20 badge, (20, 10) is the centre and (20, 0) the middle of the top edge, clear of
    // the rounded corners.
    const QColor fill = a.pixelColor(20, 10);
    const QColor outline = a.pixelColor(20, 0);
    EXPECT_NE(fill, outline);
    EXPECT_EQ(b.pixelColor(20, 10), fill);
    EXPECT_EQ(b.pixelColor(20, 0), outline);
    // The corners are rounded off.
    EXPECT_EQ(a.pixelColor(0, 0), kUnpainted);
    EXPECT_EQ(b.pixelColor(0, 0), kUnpainted);
    EXPECT_EQ(label->font().pixelSize(), typescale::caption);
    EXPECT_EQ(button->font().pixelSize(), typescale::caption);
}

TEST_F(SharedWidgetLooks, AStatTileLettersItsFigureAndItsSymbolInTheirTonesOnTheTypeScale) {
    auto* tile = new StatTile(QStringLiteral("Customers"), host.get());
    tile->setContent(QStringLiteral("●"), tone::success, QStringLiteral("12"), tone::inkStrong);
    // The labels are told apart by their order among the tile's children: symbol, figure, caption.
    // Reordering them in the tile shifts these indexes.
    auto* value = tile->findChildren<QLabel*>().at(1);
    auto* icon = tile->findChildren<QLabel*>().at(0);
    auto* caption = tile->findChildren<QLabel*>().at(2);
    // The tile is never drawn here, so the sheet's fonts and colours have to be applied by hand.
    for (QWidget* w : {value, icon, caption}) w->ensurePolished();
    EXPECT_EQ(value->font().pixelSize(), typescale::caption);
    EXPECT_EQ(value->font().weight(), QFont::Bold);
    EXPECT_EQ(textColour(value), tone::inkStrong);
    EXPECT_EQ(icon->font().pixelSize(), typescale::title);
    EXPECT_EQ(textColour(icon), tone::success);
    EXPECT_EQ(caption->font().pixelSize(), typescale::caption);
    EXPECT_EQ(textColour(caption), tone::inkFaint);
}

TEST_F(SharedWidgetLooks, AQuestionsButtonsAndCardTakeItsVariantsToneAndTheThemesCorners) {
    struct Case {
        ConfirmDialogVariant variant;
        QColor tone;
    };
    for (const Case& c : {Case{ConfirmDialogVariant::danger, tone::danger}, Case{ConfirmDialogVariant::warning, tone::warning},
                          Case{ConfirmDialogVariant::neutral, tone::accent}}) {
        // Names the failing variant by its tone, as the checks below carry no label of their own.
        SCOPED_TRACE(c.tone.name().toStdString());
        ConfirmationDialog::Options options;
        options.title = QStringLiteral("Delete invoice?");
        options.message = QStringLiteral("This cannot be undone.");
        options.confirmLabel = QStringLiteral("Delete");
        options.variant = c.variant;
        ConfirmationDialog dialog(host.get(), options);
        QPushButton* confirm = dialog.confirmButton();
        // An empty label keeps the centre pixel at (60, 20) pure button colour.
        confirm->setText(QString());
        const QImage button = drawn(confirm, QSize(120, 40));
        EXPECT_EQ(button.pixelColor(60, 20), c.tone);
        EXPECT_EQ(button.pixelColor(0, 0), kUnpainted);
        // A third of the radius along the top row is still outside the curve, so this fails for a
        // corner that is much too small, which (0, 0) alone would not notice.
        EXPECT_EQ(button.pixelColor(radius::medium / 3, 0), kUnpainted);
        EXPECT_EQ(textColour(confirm), tone::surface);
        QPushButton* cancel = dialog.cancelButton();
        cancel->ensurePolished();
        EXPECT_EQ(textColour(cancel), tone::inkSoft);
        // Keeps the cancel button visibly lighter than a semi-bold one.
        EXPECT_LT(cancel->font().weight(), QFont::DemiBold);
        // The card is white, its corners rounder than the button's; its shadow effect comes off
        // first, so the pixels read are the card's own.
        dialog.card()->setGraphicsEffect(nullptr);
        const QImage card = drawn(dialog.card(), QSize(360, 200));
        EXPECT_EQ(card.pixelColor(180, 100), tone::surface);
        // Reads further along the top row than the button's check did, at half the medium radius
        // instead of a third, which calls for a wider curve.
        EXPECT_EQ(card.pixelColor(radius::medium / 2, 0), kUnpainted);
    }
}

TEST_F(SharedWidgetLooks, AnErrorBannerIsATintedCardLetteredInTheDeepRed) {
    auto* banner = new ErrorBanner(host.get());
    banner->setText(QStringLiteral("The shop file could not be opened."));
    const QImage drawnBanner = drawn(banner, QSize(300, 60));
    // Read near the top edge at mid-width, apart from the rounded corners.
    EXPECT_EQ(drawnBanner.pixelColor(150, 3), tone::dangerTint);
    EXPECT_EQ(drawnBanner.pixelColor(0, 0), kUnpainted);
    for (QLabel* l : banner->findChildren<QLabel*>()) {
        l->ensurePolished();
        EXPECT_EQ(textColour(l), tone::dangerDeep);
    }
}

} // namespace

/*
 * Paints a stock alert as a card of fixed structure: names and badge, a meter, columns of figures,
 * and a foot with a code. The heights of these bands come from one set of fonts derived from the
 * row's font, which sizeHint adds up and paint walks down in the same order. The delegate holds no
 * state of its own and reads each value from the model while painting. Since the height does not
 * depend on the item, an absent text leaves its band empty and does not move the others.
 */
#include "screens/catalogue/stock_alert_row_delegate.h"

#include <QFontMetrics>
#include <QPainter>

#include "widgets/painted_card.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

constexpr int kGap = 4; // half the room between two cards
constexpr int kPad = 12;
constexpr int kSpacing = 6;
constexpr int kMeter = 6;
constexpr int kBadgePadX = 8;
constexpr int kBadgePadY = 2;

using painted::lineHeight;

// Built anew from the row's font for each measurement and each painting, so a change of the view's
// font is followed without anything to refresh.
struct Fonts {
    QFont title, strong, code, badge, placeholder;
    explicit Fonts(const QFont& base)
        : title(theme::roleLook(Role::sectionTitle).font(base)), strong(theme::roleLook(Role::strong).font(base)),
          code(theme::roleLook(Role::code).font(base)), badge(theme::roleLook(Role::solidBadge).font(base)),
          placeholder(theme::roleLook(Role::placeholder).font(base)) {
        // Set on top of the theme's look and before anything is measured, so widths and heights
        // are those of the fonts really drawn.
        code.setFamily(QStringLiteral("monospace"));
        placeholder.setItalic(true);
    }
    // The subtitle's line is counted even when an item has none, so the meters sit at the same
    // height on every card.
    int topRow(const QFont& base) const { return qMax(lineHeight(title) + lineHeight(base), lineHeight(badge)); }
    int figures(const QFont& base) const { return lineHeight(base) + lineHeight(strong); }
    // The code's box has 2 pixels above and below its text, so it may be higher than the plain
    // text at its left; the foot takes the larger of the two.
    int foot(const QFont& base) const { return qMax(lineHeight(base), lineHeight(code) + 2 * kBadgePadY); }
};

} // namespace

StockAlertRowDelegate::StockAlertRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Takes 1 pixel off each side and 4 off the top and bottom; sizeHint adds those 8 back as twice
// the gap.
QRect StockAlertRowDelegate::cardRect(const QRect& row) { return row.adjusted(1, kGap, -1, -kGap); }

QSize StockAlertRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const Fonts fonts(option.font);
    // The bands in the order paint places them. With a title line of 20 and the other lines at 16,
    // they are 36, 32 and 20; padding, meter and spacings add 48 and the gap 8, so a row of 144. A
    // band added to paint needs its height and spacing here as well.
    const int high = 2 * kPad + fonts.topRow(option.font) + kSpacing + kMeter + kSpacing + fonts.figures(option.font) +
                     kSpacing + fonts.foot(option.font);
    return {option.rect.width(), high + 2 * kGap};
}

void StockAlertRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const bool highlighted = option.state & QStyle::State_Selected;
    const QFont& font = option.font;
    const Fonts fonts(font);
    const QRect card = cardRect(option.rect);
    // One colour serves both the badge and the filled part of the meter, so the two agree.
    const QColor accent = index.data(AccentRole).value<QColor>();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painted::cardFrame(painter, card, highlighted);
    const QRect body = card.adjusted(kPad, kPad, -kPad, -kPad);

    // The badge at the top right, the names giving way to it.
    const QString badge = index.data(BadgeRole).toString();
    const RoleLook badgeLook = theme::roleLook(Role::solidBadge, accent);
    // An empty badge has a width of 0, without padding, which is also what later tells the names
    // that they may use the whole line.
    const int badgeWide = badge.isEmpty() ? 0 : QFontMetrics(fonts.badge).horizontalAdvance(badge) + 2 * kBadgePadX;
    if (!badge.isEmpty()) {
        const QRect box(body.right() + 1 - badgeWide, body.top(), badgeWide, lineHeight(fonts.badge) + 2 * kBadgePadY);
        painted::roundedBox(painter, box, badgeLook.background, {}, 0, badgeLook.radius);
        painter->setFont(fonts.badge);
        painter->setPen(badgeLook.colour);
        painter->drawText(box, Qt::AlignCenter, badge);
    }
    // A body of 300 with a badge of 70 leaves the names 224. The subtitle is held to the same
    // width, although it stands a line lower.
    const int namesWide = body.width() - (badgeWide > 0 ? badgeWide + kSpacing : 0);
    painter->setFont(fonts.title);
    painter->setPen(tone::ink);
    const QRect name(body.left(), body.top(), namesWide, lineHeight(fonts.title));
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(fonts.title).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                           name.width()));
    const QString subtitle = index.data(SubtitleRole).toString();
    if (!subtitle.isEmpty()) {
        painter->setFont(font);
        // Starts right below the title's line; the + 1 is needed because QRect::bottom() is the
        // last pixel inside.
        const QRect line(body.left(), name.bottom() + 1, namesWide, lineHeight(font));
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(subtitle, Qt::ElideRight, line.width()));
    }

    // The meter: the stock against its trigger.
    const int meterTop = body.top() + fonts.topRow(font) + kSpacing;
    const RoleLook meterLook = theme::roleLook(Role::meter);
    const QRect meter(body.left(), meterTop, body.width(), kMeter);
    painted::roundedBox(painter, meter, meterLook.background, {}, 0, meterLook.radius);
    // The share is held between 0 and 1, so a stock above its trigger fills the meter without
    // running past the card: 1.4 is drawn as 1. An unset value reads as 0 and leaves just the
    // track.
    const double filled = qBound(0.0, index.data(ProgressRole).toDouble(), 1.0);
    if (filled > 0)
        painted::roundedBox(painter, QRectF(meter.left(), meter.top(), meter.width() * filled, meter.height()), accent,
                            {}, 0, meterLook.radius);

    // The figures, in columns of one width.
    const QStringList captions = index.data(FigureCaptionsRole).toStringList();
    const QStringList values = index.data(FigureValuesRole).toStringList();
    const QVariantList colours = index.data(FigureColoursRole).toList();
    const int figuresTop = meter.bottom() + 1 + kSpacing;
    // The captions decide how many columns there are. Values or colours beyond them are not drawn,
    // and with no captions the loop, and so the division by the count, never runs.
    const int columns = int(captions.size());
    for (int i = 0; i < columns; ++i) {
        // Each edge is worked out from the full width, so rounding does not add up. A body of 100
        // in three columns has edges at 0, 33, 66 and 100: widths of 33, 33 and 34, with no pixel
        // lost at the right.
        const int left = body.left() + body.width() * i / columns;
        const int wide = body.left() + body.width() * (i + 1) / columns - left;
        painter->setFont(font);
        painter->setPen(tone::ink);
        painter->drawText(QRect(left, figuresTop, wide, lineHeight(font)), Qt::AlignLeft | Qt::AlignVCenter,
                          captions[i]);
        // The lists may be shorter than the captions: a missing colour falls back to the strong
        // ink, and values.value(i) gives an empty text instead of reading past the end.
        const QColor ink = i < colours.size() ? colours[i].value<QColor>() : QColor();
        painter->setFont(fonts.strong);
        painter->setPen(ink.isValid() ? ink : tone::inkStrong);
        painter->drawText(QRect(left, figuresTop + lineHeight(font), wide, lineHeight(fonts.strong)),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(fonts.strong).elidedText(values.value(i), Qt::ElideRight, wide));
    }

    // The foot: the supplier at the left, the code in its box at the right.
    const int footTop = figuresTop + fonts.figures(font) + kSpacing;
    const int footHigh = fonts.foot(font);
    const QString code = index.data(CodeRole).toString();
    int codeWide = 0;
    if (!code.isEmpty()) {
        const RoleLook codeLook = theme::roleLook(Role::code);
        // The code is drawn in full and measured first; the text at the left is what gives way to
        // it.
        codeWide = QFontMetrics(fonts.code).horizontalAdvance(code) + 2 * kBadgePadX;
        const QRect box(body.right() + 1 - codeWide, footTop, codeWide, footHigh);
        painted::roundedBox(painter, box, codeLook.background, {}, 0, codeLook.radius);
        painter->setFont(fonts.code);
        painter->setPen(tone::ink);
        painter->drawText(box, Qt::AlignCenter, code);
    }
    const bool placeholder = index.data(FootIsPlaceholderRole).toBool();
    painter->setFont(placeholder ? fonts.placeholder : font);
    painter->setPen(placeholder ? theme::roleLook(Role::placeholder).colour : tone::ink);
    // Without a code the foot has the whole width. It is shortened below with the painter's
    // current font, so the measure fits whichever of the two fonts was just set.
    const QRect foot(body.left(), footTop, body.width() - (codeWide > 0 ? codeWide + kSpacing : 0), footHigh);
    painter->drawText(foot, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(painter->font()).elidedText(index.data(FootRole).toString(), Qt::ElideRight,
                                                               foot.width()));
    painter->restore();
}

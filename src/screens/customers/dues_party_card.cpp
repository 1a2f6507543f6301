/*
 * Paints the cards of the dues list, one for each customer or supplier, and holds the rows they
 * are painted from. DuesRowsModel keeps the parties; paint() fetches the party of its row from
 * that model and draws the disc, then the right column, then the texts in the room left over.
 * textsOf() gives the same strings without painting, for whoever asks the model by role. The
 * helpers that make the lines return an empty string or no value when a party lacks the data, and
 * such lines take no room.
 */
#include "screens/customers/dues_party_card.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "utils/number_forms.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

constexpr int kGap = 6;   // half the room between two cards
constexpr int kPad = 12;
constexpr int kAvatar = 40;
constexpr int kLineGap = 3;
constexpr int kBarHigh = 4;
constexpr int kBarWide = 140;

QColor colourOf(const DuesPartyCard::Party& party) { return party.customer ? tone::accent : tone::dangerDeep; }

// The dot stands between phone and city when both are there; one alone shows without it, and
// neither gives an empty line.
QString contactLine(const DuesPartyCard::Party& party) {
    const bool hasPhone = party.phone && !party.phone->isEmpty();
    const bool hasCity = party.city && !party.city->isEmpty();
    return (hasPhone ? QStringLiteral("☎ ") + *party.phone : QString()) +
           (hasPhone && hasCity ? QStringLiteral("  ·  ") : QString()) + (hasCity ? *party.city : QString());
}

QString gstLine(const DuesPartyCard::Party& party) {
    return party.gstNumber && !party.gstNumber->isEmpty() ? QStringLiteral("🧾 ") + *party.gstNumber : QString();
}

// Suppliers have no credit bar, whatever their creditLimit holds.
std::optional<DuesPartyCard::CreditBar> barOf(const DuesPartyCard::Party& party) {
    return party.customer ? DuesPartyCard::creditBar(party.balance, party.creditLimit) : std::nullopt;
}

void fill(QPainter* painter, const QRectF& box, const RoleLook& look) {
    QPainterPath shape;
    // A pen paints half its width on each side of the path, so the path moves in by that half to
    // keep the border inside the box: a border of 2 moves it in by 1.
    const qreal half = look.borderWidth / 2.0;
    // A radius above half the height is cut down to it, so a bar 4 high gets corners of at most 2.
    const qreal corner = std::min<qreal>(look.radius, box.height() / 2);
    shape.addRoundedRect(box.adjusted(half, half, -half, -half), corner, corner);
    if (look.background.isValid()) painter->fillPath(shape, look.background);
    if (look.borderWidth > 0 && look.border.isValid()) {
        painter->setPen(QPen(look.border, look.borderWidth));
        painter->drawPath(shape);
    }
}

// Draws `text` in the look of `role` (toned) in `box`; gives back its width.
int write(QPainter* painter, const QRect& box, const QString& text, Role role, const QColor& tone, const QFont& base,
          Qt::Alignment align = Qt::AlignLeft) {
    const RoleLook look = theme::roleLook(role, tone);
    const QFont font = look.font(base);
    painter->setFont(font);
    painter->setPen(look.colour.isValid() ? look.colour : tone::ink);
    // Text too long for its box ends in an ellipsis instead of running into its neighbour; the
    // width returned is that of the shortened text.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width());
    painter->drawText(box, align | Qt::AlignVCenter, shown);
    return QFontMetrics(font).horizontalAdvance(shown);
}

int heightOf(Role role, const QFont& base) { return QFontMetrics(theme::roleLook(role).font(base)).height(); }

} // namespace

// Takes the first letters of the first two words: "Green Leaf Traders" gives "GL", "green" gives
// "G", and a blank name gives "?".
QString DuesPartyCard::initials(const QString& name) {
    const QStringList parts = name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return QStringLiteral("?");
    if (parts.size() >= 2) return (parts[0].left(1) + parts[1].left(1)).toUpper();
    return parts[0].left(1).toUpper();
}

std::optional<DuesPartyCard::CreditBar> DuesPartyCard::creditBar(double balance, double creditLimit) {
    // Written as a negation so that a limit that is not a number is turned away along with zero
    // and negative ones; the division below needs a positive limit.
    if (!(creditLimit > 0)) return std::nullopt;
    CreditBar bar;
    // A balance of 900 on a limit of 1000 gives 0.9, a red bar and "90% of" the limit. One of 1500
    // stops at 1 and reads 100%, and a negative one stops at 0.
    bar.ratio = std::clamp(balance / creditLimit, 0.0, 1.0);
    // Exactly 0.8 is not yet red.
    bar.red = bar.ratio > 0.8;
    bar.text = QString::number(std::round(bar.ratio * 100), 'f', 0) + QStringLiteral("% of ") +
               NumberForms::screenMoney(creditLimit) + QStringLiteral(" limit");
    return bar;
}

// Repeats the wording and conditions of paint(), so a text changed in one has to change in the
// other.
QStringList DuesPartyCard::textsOf(const Party& party) {
    QStringList texts{initials(party.name), party.name, contactLine(party), gstLine(party)};
    if (const auto bar = barOf(party)) texts << bar->text;
    texts << NumberForms::screenMoney(std::abs(party.balance))
          << (party.customer ? QStringLiteral("RECEIVABLE") : QStringLiteral("PAYABLE"))
          << (party.customer ? QStringLiteral("Collect") : QStringLiteral("Pay Now"));
    // Missing lines drop out, so a text's position in the list is not fixed; look for it by
    // content.
    texts.removeAll(QString());
    return texts;
}

DuesPartyCard::DuesPartyCard(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}

QSize DuesPartyCard::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The width is the view's and the height the one given at construction, which has to hold the
    // gaps above and below the card as well as its lines.
    return {option.rect.width(), m_height};
}

void DuesPartyCard::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The party is read straight from the model, not through data(), so a view on another model, a
    // proxy included, paints nothing.
    const auto* model = qobject_cast<const DuesRowsModel*>(index.model());
    if (!model) return;
    const Party& party = model->party(index.row());
    const bool focused = option.state & QStyle::State_Selected;
    const QColor colour = colourOf(party);
    const QFont base = option.font;
    // Each card gives up 6 above and below, which leaves 12 between neighbours.
    const QRect card = option.rect.adjusted(0, kGap, 0, -kGap);
    // Paired with restore() at the end, so that pen, font and brush do not carry over into the
    // next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    fill(painter, card, theme::roleLook(focused ? Role::cardSelected : Role::card));
    const QRect inner = card.adjusted(kPad, kPad, -kPad, -kPad);

    // The initials on their disc, and on its corner the focus mark.
    const RoleLook avatar = theme::roleLook(Role::avatar, colour);
    const QRect disc(inner.left(), inner.center().y() - kAvatar / 2, kAvatar, kAvatar);
    painter->setPen(Qt::NoPen);
    painter->setBrush(avatar.background);
    painter->drawEllipse(disc);
    // The brush is put back because fill() strokes its border with drawPath(), which would also
    // fill the shape with the avatar's colour.
    painter->setBrush(Qt::NoBrush);
    write(painter, disc, initials(party.name), Role::avatar, colour, base, Qt::AlignHCenter);
    if (focused) write(painter, QRect(disc.left() + 28, disc.top() + 26, 16, 16), QStringLiteral("▶"), Role::caption,
                       tone::primary, base);

    // The right column first: the texts give way to it.
    const QString amount = NumberForms::screenMoney(std::abs(party.balance));
    const QString side = party.customer ? QStringLiteral("RECEIVABLE") : QStringLiteral("PAYABLE");
    const QString action = party.customer ? QStringLiteral("Collect") : QStringLiteral("Pay Now");
    const RoleLook badge = theme::roleLook(Role::solidBadge, colour);
    const QFontMetrics badgeMetrics(badge.font(base));
    // The column is as wide as its widest part, the badge counting 8 of padding on either side:
    // 70, 60 and 50 + 16 give 70.
    const int rightWide = std::max({QFontMetrics(theme::roleLook(Role::strong).font(base)).horizontalAdvance(amount),
                                    QFontMetrics(theme::roleLook(Role::caption).font(base)).horizontalAdvance(side),
                                    badgeMetrics.horizontalAdvance(action) + 16});
    int top = inner.top();
    // QRect::right() is the last pixel inside, so one more gives the edge that widths are counted
    // back from.
    const int right = inner.right() + 1;
    // Draws one right-aligned line and moves top below it, so the order of the calls is the order
    // on the card.
    const auto rightLine = [&](Role role, const QString& text) {
        const int high = heightOf(role, base);
        write(painter, QRect(right - rightWide, top, rightWide, high), text, role, colour, base, Qt::AlignRight);
        top += high + kLineGap;
    };
    rightLine(Role::strong, amount);
    rightLine(Role::caption, side);
    const QRect badgeBox(right - badgeMetrics.horizontalAdvance(action) - 16, top, badgeMetrics.horizontalAdvance(action) + 16,
                         badgeMetrics.height() + 4);
    fill(painter, badgeBox, badge);
    write(painter, badgeBox, action, Role::solidBadge, colour, base, Qt::AlignHCenter);

    // The texts.
    const int left = disc.right() + 1 + kPad;
    // What remains between the disc and the right column. On a card 400 wide starting at 0, left
    // is 64 and right 388, so a right column of 80 leaves 388 - 80 - 12 - 64 = 232.
    const int wide = right - rightWide - kPad - left;
    top = inner.top();
    const auto line = [&](Role role, const QColor& tone, const QString& text) {
        // An empty line returns before top moves, so the next one takes its place.
        if (text.isEmpty()) return;
        const int high = heightOf(role, base);
        write(painter, QRect(left, top, wide, high), text, role, tone, base);
        top += high + kLineGap;
    };
    line(Role::strong, {}, party.name);
    line(Role::caption, {}, contactLine(party));
    line(Role::code, {}, gstLine(party));
    if (const auto bar = barOf(party)) {
        const QColor barColour = bar->red ? tone::dangerDeep : colour;
        const int high = heightOf(Role::caption, base);
        // The track is centred on its text line and takes at most half the room: 116 of 232, and
        // never more than 140.
        const QRect track(left, top + (high - kBarHigh) / 2, std::min(kBarWide, wide / 2), kBarHigh);
        fill(painter, track, theme::roleLook(Role::meter));
        // The ratio is held between 0 and 1, so the filled part cannot run past the track.
        fill(painter, QRectF(track.left(), track.top(), track.width() * bar->ratio, track.height()),
             [&] {
                 RoleLook chunk = theme::roleLook(Role::meter);
                 chunk.background = barColour;
                 return chunk;
             }());
        // The text gets what the track and a gap leave: 232 - 116 - 12 = 104.
        write(painter, QRect(track.right() + 1 + kPad, top, wide - track.width() - kPad, high), bar->text, Role::caption,
              barColour, base);
    }
    painter->restore();
}

DuesRowsModel::DuesRowsModel(std::function<void()> fetch, QObject* parent)
    : PagedListModel(kDefaultPageSize, 0, parent) {
    setPageReader(std::move(fetch));
}

// Replaces the whole list, so the caller passes every party to show, not just the newly read page.
// given() comes after the reset, when rowCount() already tells the new size.
void DuesRowsModel::setParties(std::vector<DuesPartyCard::Party> parties, bool more) {
    beginResetModel();
    m_parties = std::move(parties);
    endResetModel();
    given(rowCount(), more);
}

// The list is flat, so a row has no children of its own.
int DuesRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_parties.size()); }

QVariant DuesRowsModel::data(const QModelIndex& index, int role) const {
    // An invalid index or a row past the end gives an empty value instead of reading outside the
    // vector.
    if (!index.isValid() || index.row() >= int(m_parties.size())) return {};
    const DuesPartyCard::Party& p = m_parties[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return p.name;
    if (role == TextsRole) return DuesPartyCard::textsOf(p);
    return {};
}


/*
 * Lays out and draws the rows of a chat list. Both sizeHint and paint go through layoutOf, which
 * returns the layout kept for a row or has build work it out again, so the measured height and the
 * drawing rest on the same figures. For a message, build stacks the parts from the bubble's own
 * corner and then shifts them to their place in the row; paint moves the painter to the row and
 * draws them there. Rich text documents are held apart, in a cache keyed by the layout's serial.
 * These stores are mutable because the const methods fill them.
 */
#include "screens/chat/chat_bubble_delegate.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextLayout>

#include "screens/chat/chat_forms.h"
#include "screens/chat/chat_message_model.h"
#include "widgets/app_theme.h"
#include "widgets/glyph_icon.h"
#include "widgets/theme_tones.h"

namespace {

// The chat's look, in one place: what each tone is for in a row.
namespace look {
const QColor& ownFrom = tone::bannerStart;
const QColor& ownTo = tone::bannerEnd;
const QColor& rule = tone::line;
const QColor& pillBorder = tone::fill;
const QColor& pillText = tone::inkMuted;
const QColor& othersStripFill = tone::accentFaint;
const QColor& othersStripEdge = tone::accent;
const QColor& ownStripEdge = tone::accentSoft;
const QColor& seenTick = tone::accentSoft;
const QColor& othersCardFill = tone::fillFaint;
const QColor& ownInk = tone::surface;
QColor faded(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}
QColor white(double alpha) { return faded(tone::surface, alpha); }
} // namespace look

// Sizes are in pixels. The column limit matters on wide views, where the messages stay in a
// centred band, and the placeholder height is a least height that a longer state text may exceed.
constexpr int kMaxColumn = 900;
constexpr int kRowGap = 2;
constexpr int kSpacing = 8;
constexpr int kPadLeft = 12, kPadTop = 8, kPadRight = 12, kPadBottom = 6, kPartGap = 4;
constexpr int kFooterGap = 6;
constexpr int kPictureHeight = 200, kPictureWidest = 260, kPlaceholderHeight = 140;

QFont sized(QFont font, int points, bool bold = false, bool italic = false) {
    font.setPointSize(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The lines `text` takes at `width` in `font`: broken at blanks, inside a word only where one word
// is wider than the line. With `most` above 0, the last line kept holds the rest cut with an
// ellipsis, and `cut` says so.
QStringList linesOf(QString text, const QFont& font, int width, int most, bool& cut) {
    // QTextLayout does not break at '\n', but it does at a line separator. One character replaces
    // one, so the positions read from the layout still index `text`.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<int> starts;
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's start and length are read, and before the next
        // line is made, since it decides where this one ends.
        line.setLineWidth(width);
        starts << line.textStart();
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Guarantees one line, so an empty text still measures one line high.
    if (lines.isEmpty()) lines << QString();
    cut = most > 0 && lines.size() > most;
    if (cut) {
        lines = lines.mid(0, most);
        // The last kept line is rebuilt from where it starts to the end of the text. With `most`
        // at 2 and five lines, the text of lines two to five is joined, its breaks turned to
        // blanks by simplified(), and cut to `width`.
        const QString rest = text.mid(starts[most - 1]).simplified();
        lines.last() = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

// A text broken into the lines `width` holds (at most `most` when above 0), measured.
ChatBubbleLayout::Line lineOf(const QString& text, const QFont& font, int width, int most = 0) {
    ChatBubbleLayout::Line line;
    line.font = font;
    bool cut = false;
    const QStringList lines = linesOf(text, font, width, most, cut);
    line.text = lines.join(QLatin1Char('\n'));
    if (cut) line.toolTip = text;
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& l : lines) widest = std::max(widest, metrics.horizontalAdvance(l));
    // Three lines with a spacing of 16, the widest 120, give a rectangle of 121 by 48 when `width`
    // allows it. It starts at 0,0 and waits for place().
    line.rect = QRect(0, 0, std::min(width, widest + 1), int(lines.size()) * metrics.lineSpacing());
    return line;
}

void place(ChatBubbleLayout::Line& line, int x, int y) { line.rect.moveTopLeft(QPoint(x, y)); }

// Moves the parts of a message together, keeping their distances. A new part placed from the
// bubble's corner must be added to these lists, or it stays behind when build moves the bubble. A
// separator's pill and label are absent because build places them in the row directly.
void shift(ChatBubbleLayout& l, QPoint by) {
    for (QRect* r : {&l.avatar, &l.body, &l.replyStrip, &l.text, &l.picture, &l.card, &l.cardIcon})
        if (!r->isNull()) r->translate(by);
    for (ChatBubbleLayout::Line* line : {&l.name, &l.replySender, &l.replyContent, &l.imageState, &l.caption,
                                         &l.cardLabel, &l.cardMore, &l.time, &l.tick})
        if (!line->rect.isNull()) line->rect.translate(by);
    for (ChatBubbleLayout::Line& line : l.cardLines) line.rect.translate(by);
}

// Used both to measure in build and to draw in textDocument. The two must be set up alike: a
// margin or font that differed would make the drawn text miss the rectangle measured for it. The
// caller keeps ownership of `doc`.
QTextDocument* documentOf(const QString& html, const QFont& font, QTextDocument* doc) {
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font);
    doc->setHtml(html);
    return doc;
}

// A rectangle rounded by `radius` but for one corner rounded by `corner`: the bottom right one
// when `right`, else the bottom left one.
QPainterPath bubblePath(const QRectF& r, qreal radius, qreal corner, bool right) {
    QPainterPath path;
    const qreal br = right ? corner : radius;
    const qreal bl = right ? radius : corner;
    // The outline runs clockwise from the top left, hence the negative sweeps. arcTo joins the end
    // of one arc to the start of the next with a straight line, which draws the sides.
    path.moveTo(r.left() + radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.closeSubpath();
    return path;
}

void drawLine(QPainter* p, const ChatBubbleLayout::Line& line, const QColor& colour,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) {
    // A part that build did not set has a null rectangle, so paint can pass optional parts here
    // without testing them.
    if (line.rect.isNull()) return;
    p->setFont(line.font);
    p->setPen(colour);
    p->drawText(line.rect, int(align), line.text);
}

int marginOf(int rowWidth) { return rowWidth < 600 ? 12 : 24; }
// A row of 1000 has margins of 24, leaving 952, which is capped at 900 and starts at 50. A row of
// 500 has margins of 12, so its column is 476 and starts at 12. Rows narrower than their margins
// get a column of 0.
int columnOf(int rowWidth) { return std::max(0, std::min(kMaxColumn, rowWidth - 2 * marginOf(rowWidth))); }
int leftOf(int rowWidth) { return (rowWidth - columnOf(rowWidth)) / 2; }

// sizeHint and paint must arrive at the same width, because a row keeps one layout and a different
// width rebuilds it. The list view's spacing lies on both sides of a row: a viewport of 800 with a
// spacing of 4 gives 792.
int rowWidthOf(const QStyleOptionViewItem& option) {
    if (const auto* view = qobject_cast<const QListView*>(option.widget))
        return view->viewport()->width() - 2 * view->spacing();
    return option.rect.width();
}

} // namespace

// `bubbleWidth` may be an empty function; the widest body is then taken as 480.
ChatBubbleDelegate::ChatBubbleDelegate(std::function<int()> bubbleWidth, QObject* parent)
    : QStyledItemDelegate(parent), m_bubbleWidth(std::move(bubbleWidth)) {}

QSize ChatBubbleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return layoutOf(index, rowWidthOf(option), option.font).size;
}

// The reference returned points into m_kept. A call for a later row may resize that list, and
// forget() empties it, so use the result before either happens and do not store it.
const ChatBubbleLayout& ChatBubbleDelegate::layoutOf(const QModelIndex& index, int rowWidth, const QFont& font) const {
    // Read at every layout of the whole list, so the row is read as it is held, not role by role.
    const auto* model = qobject_cast<const ChatMessageModel*>(index.model());
    const ChatMessageModel::Row* row = model ? model->rowAt(index.row()) : nullptr;
    // Static so that the references below have a lasting empty string to bind to, with no copy
    // made for a row that lacks a label or an id.
    static const QString kNoLabel;
    const bool separator = row && row->kind == ChatMessageModel::SeparatorRow;
    const QString& label = separator ? row->label : kNoLabel;
    const QString& id = row ? row->message.messageId : kNoLabel;
    const int revision = row ? row->revision : 0;
    const int maxWidth = m_bubbleWidth ? m_bubbleWidth() : 480;
    // Rows are only added at the end or all replaced (forget), so a row's drawing is found by its
    // place; the id tells a drawing kept for another row.
    const int at = std::max(0, index.row());
    // Rows may be asked for in any order. Entries added by the resize hold widths of -1, so the
    // first real width makes them build.
    if (at >= m_kept.size()) m_kept.resize(at + 1);
    Kept& kept = m_kept[at];
    // The bubble width is compared apart from the row width because it comes from outside and may
    // change alone. The label is compared so that a separator with new wording is built again at
    // the same revision. The font is not compared, which is why a font change needs forget().
    if (kept.revision != revision || kept.rowWidth != rowWidth || kept.maxWidth != maxWidth || kept.label != label ||
        kept.id != id) {
        kept.layout = build(index, rowWidth, font);
        kept.revision = revision;
        kept.rowWidth = rowWidth;
        kept.maxWidth = maxWidth;
        kept.label = label;
        kept.id = id;
    }
    return kept.layout;
}

// A rebuilt layout has a new serial, so its old document is no longer found and drops out as newer
// ones come in. The cache owns the documents and an insert may delete older ones, so the reference
// is for immediate use.
QTextDocument& ChatBubbleDelegate::textDocument(const ChatBubbleLayout& l, const QFont& font) const {
    if (QTextDocument* kept = m_documents.object(l.serial)) return *kept;
    auto* doc = new QTextDocument;
    documentOf(l.html, font, doc);
    doc->setTextWidth(l.text.width());
    m_documents.insert(l.serial, doc);
    return *doc;
}

ChatBubbleLayout ChatBubbleDelegate::build(const QModelIndex& index, int rowWidth, const QFont& font) const {
    ChatBubbleLayout l;
    // Counting up before use leaves 0 to layouts that were not built here.
    l.serial = ++m_serial;
    const int column = columnOf(rowWidth);
    const int left = leftOf(rowWidth);
    if (index.data(ChatMessageModel::KindRole).toInt() == ChatMessageModel::SeparatorRow) {
        l.separator = true;
        l.label = lineOf(index.data(ChatMessageModel::LabelRole).toString(), sized(font, 8), column, 1);
        // The text has 11 pixels at either side and 3 above and below: a label of 40 by 14 gives a
        // pill of 62 by 20.
        l.pill = QRect(0, 0, l.label.rect.width() + 22, l.label.rect.height() + 6);
        l.pill.moveTopLeft(QPoint((rowWidth - l.pill.width()) / 2, 8));
        place(l.label, l.pill.left() + 11, l.pill.top() + 3);
        // QRect::bottom() is the last row of pixels inside, hence the + 1 here and below. A pill
        // 20 high that starts at 8 has its bottom at 27, which makes the row 36 high.
        l.size = QSize(rowWidth, l.pill.bottom() + 1 + 8);
        return l;
    }
    const auto* model = qobject_cast<const ChatMessageModel*>(index.model());
    const ChatMessage* message = model ? model->messageAt(index.row()) : nullptr;
    // Without a message the body stays null, and paint draws nothing for the row.
    if (!message) return l;
    const ChatMessage& m = *message;
    l.messageId = m.messageId;
    l.type = m.type;
    l.own = model->isOwn(m);
    // The body is held to the column but not below 60. A bubble width of 480 in a column of 900
    // leaves 456 for `inner`; in a column of 300 it leaves 276.
    const int maxWidth = std::max(60, std::min(m_bubbleWidth ? m_bubbleWidth() : 480, column));
    const int inner = maxWidth - kPadLeft - kPadRight;

    // The body's parts, top to bottom from the body's own corner.
    int y = kPadTop;
    // The widest part so far, without the side padding. The body shrinks to it at the end, so a
    // part that did not report its width here could stick out.
    int widest = 0;
    if (m.replyToMessageId) {
        // The quoted text starts 12 pixels into the strip, past the 4-pixel edge bar, and keeps 8
        // free at the right. The same 20 is added back when the strip reports its width.
        const int stripInner = inner - 4 - 16;
        l.replySender = lineOf(m.replyToSenderName.value_or(QString()), sized(font, font.pointSize(), true), stripInner, 1);
        l.replyContent = lineOf(m.replyToContent.value_or(QString()), font, stripInner, 2);
        place(l.replySender, kPadLeft + 12, y + 4);
        place(l.replyContent, kPadLeft + 12, l.replySender.rect.bottom() + 1);
        l.replyStrip = QRect(kPadLeft, y, inner, l.replySender.rect.height() + l.replyContent.rect.height() + 8);
        widest = std::max(widest, std::max(l.replySender.rect.width(), l.replyContent.rect.width()) + 20);
        y = l.replyStrip.bottom() + 1 + kPartGap;
    }
    if (m.type == ChatMessageType::image) {
        const std::optional<QString> path = m.localImagePath;
        // The file is looked for while building, so a picture that arrives later appears once the
        // layout is built again, for instance after the row's revision changes.
        if (path && QFileInfo::exists(*path)) {
            const QPixmap pixmap(*path);
            l.picturePath = *path;
            // The width follows from the fixed height: an image of 150 by 300 becomes 100 wide,
            // and one of 600 by 200 would be 600 but is held to 260. A file that cannot be read as
            // an image keeps the full 260 as empty room.
            const int width = std::min(kPictureWidest, pixmap.isNull() ? kPictureWidest
                                                                      : pixmap.width() * kPictureHeight /
                                                                            std::max(1, pixmap.height()));
            if (!pixmap.isNull()) l.thumbnail = pixmap.scaledToHeight(kPictureHeight, Qt::SmoothTransformation);
            l.picture = QRect(kPadLeft, y, std::min(width, inner), kPictureHeight);
            widest = std::max(widest, l.picture.width());
            y = l.picture.bottom() + 1;
        } else {
            // Own messages count as downloading even without a source host; the local-network text
            // is for others' messages that name none.
            const bool localOnly = !l.own && m.imageSourceHost.value_or(QString()).isEmpty();
            l.imageStateKind = localOnly ? kLocalOnly : kDownloading;
            l.imageState = lineOf((localOnly ? QStringLiteral("📵  ") : QStringLiteral("⏳  ")) + l.imageStateKind,
                                  font, inner);
            const int width = l.imageState.rect.width();
            // The rectangle is made taller than its text, and paint centres the text in it.
            const int height = std::max(kPlaceholderHeight, l.imageState.rect.height());
            l.imageState.rect = QRect(kPadLeft, y, width, height);
            widest = std::max(widest, width);
            y += height;
        }
        if (!m.content.isEmpty()) {
            l.caption = lineOf(m.content, sized(font, font.pointSize(), false, true), inner);
            place(l.caption, kPadLeft, y + kPartGap);
            widest = std::max(widest, l.caption.rect.width());
            y = l.caption.rect.bottom() + 1;
        }
    } else if (chat_forms::isRecord(m.type)) {
        const auto attachment = chat_forms::parseAttachment(m.attachmentJson);
        // If the attachment does not parse, `card` stays null and `y` does not move, so the bubble
        // shows no card, just its footer and any quoted reply.
        if (attachment) {
            const int width = std::max(120, std::min(kCardWidth, maxWidth - 24));
            // The card's border is drawn inside its rectangle.
            const int textWidth = width - 2 * 10 - 2;
            l.accent = chat_forms::accent(m.type);
            const int cx = kPadLeft + 10;
            int cy = y + 8;
            l.cardIcon = QRect(cx, cy, 26, 26);
            // 32 is the icon's 26 plus the gap of 6, so a card 240 wide has 218 for its lines and
            // 186 for this label.
            l.cardLabel = lineOf(chat_forms::cardLabel(m.type), sized(font, 8, true), textWidth - 32, 1);
            place(l.cardLabel, cx + 26 + 6, cy + (26 - l.cardLabel.rect.height()) / 2);
            cy += std::max(26, l.cardLabel.rect.height()) + kPartGap;
            const QStringList lines = chat_forms::cardLines(m.type, *attachment);
            for (int i = 0; i < lines.size(); ++i) {
                // A product's name is held to two lines; every other line shows whole.
                const int most = i == 0 && m.type == ChatMessageType::product ? 2 : 0;
                ChatBubbleLayout::Line line = lineOf(lines[i], sized(font, 9, i == 0), textWidth, most);
                place(line, cx, cy);
                cy = line.rect.bottom() + 1 + kPartGap;
                l.cardLines << line;
            }
            l.cardMore = lineOf(kViewDetails, sized(font, 8), textWidth, 1);
            // Widened from its own text to the card's whole text width, so that paint can align it
            // to the right edge.
            l.cardMore.rect = QRect(cx, cy, textWidth, l.cardMore.rect.height());
            cy = l.cardMore.rect.bottom() + 1 + 8;
            l.card = QRect(kPadLeft, y, width, cy - y);
            widest = std::max(widest, width);
            y = l.card.bottom() + 1;
        }
    } else {
        l.html = chat_forms::textHtml(m.content, !m.mentionedUserIds.isEmpty(), l.own);
        QTextDocument doc;
        documentOf(l.html, font, &doc);
        // Laid out first at the full width to learn how little the text needs, then at that width
        // to get its height. Rounding up matters: an ideal width of 130.4 cut to 130 could push a
        // word onto another line. This document is for measuring; textDocument makes the one that
        // is drawn.
        doc.setTextWidth(inner);
        const int width = std::min(inner, int(std::ceil(doc.idealWidth())));
        doc.setTextWidth(width);
        l.text = QRect(kPadLeft, y, width, int(std::ceil(doc.size().height())));
        widest = std::max(widest, width);
        y = l.text.bottom() + 1;
    }

    l.time = lineOf(m.timestamp.toLocalTime().toString(QStringLiteral("HH:mm")), sized(font, 8), inner, 1);
    int footer = l.time.rect.width();
    if (l.own) {
        l.seen = chat_forms::seenCount(m) > 0;
        l.tick = lineOf(l.seen ? QStringLiteral("✓✓") : QStringLiteral("✓"), sized(font, 8), inner, 1);
        footer += kFooterGap + l.tick.rect.width();
    }
    // The footer counts too, so a one-letter message still gets a body wide enough for its time
    // and tick.
    widest = std::max(widest, footer);
    const int bodyWidth = std::min(maxWidth, widest + kPadLeft + kPadRight);
    const int footerTop = y + kPartGap;
    if (l.own) {
        // Placed from the right inwards. In a body 124 wide, a tick of 10 starts at 102 and a time
        // of 30 at 66, with 6 between them.
        place(l.tick, bodyWidth - kPadRight - l.tick.rect.width(), footerTop);
        place(l.time, l.tick.rect.left() - kFooterGap - l.time.rect.width(), footerTop);
    } else {
        place(l.time, bodyWidth - kPadRight - l.time.rect.width(), footerTop);
    }
    // The strip was made at the full inner width before the body's was known; now it is fitted to
    // the body.
    if (!l.replyStrip.isNull()) l.replyStrip.setWidth(bodyWidth - kPadLeft - kPadRight);
    l.body = QRect(0, 0, bodyWidth, footerTop + l.time.rect.height() + kPadBottom);

    // The body in the row: on the right for own messages, beside the avatar and under the name
    // for others'.
    int height = 0;
    if (l.own) {
        // Lines the body's right edge up with the column's. In a row of 1000 the column runs from
        // 50 to 950, so a body of 300 starts at 650.
        shift(l, QPoint(left + column - bodyWidth, kRowGap));
        height = l.body.height();
    } else {
        l.initials = chat_forms::initials(m.senderName);
        l.avatarColour = chat_forms::avatarColour(m.senderName);
        l.nameColour = chat_forms::nameColour(m.senderName);
        const int x = kAvatarSize + kSpacing;
        l.name = lineOf(m.senderName, sized(font, 11, true), std::max(40, column - x));
        const int nameHeight = l.name.rect.height();
        // The name is measured but not yet placed, and shift moves it along with the bubble, so
        // its own place has to be set afterwards.
        shift(l, QPoint(left + x, kRowGap + nameHeight + 2));
        place(l.name, left + x, kRowGap);
        height = std::max(kAvatarSize, nameHeight + 2 + l.body.height());
        // The avatar stands on the same bottom line as the body. With a name 14 high and a body of
        // 60, the height is 76: the body spans 18 to 78 and the avatar 42 to 78. A short message
        // is held to the avatar's height.
        l.avatar = QRect(left, kRowGap + height - kAvatarSize, kAvatarSize, kAvatarSize);
    }
    l.size = QSize(rowWidth, height + 2 * kRowGap);
    return l;
}

void ChatBubbleDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ChatBubbleLayout& l = layoutOf(index, rowWidthOf(option), option.font);
    // The painter is shared with the other rows, so the early returns below must restore it as
    // well.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->translate(option.rect.topLeft());
    if (l.separator) {
        const int mid = l.pill.center().y();
        p->setPen(look::rule);
        const int margin = marginOf(l.size.width());
        p->drawLine(margin, mid, l.pill.left() - 6, mid);
        p->drawLine(l.pill.right() + 6, mid, l.size.width() - margin, mid);
        p->setPen(look::pillBorder);
        p->setBrush(AppTheme::surface);
        // The half-pixel inset keeps a one-pixel border inside the rectangle and on whole pixels,
        // so antialiasing does not blur its straight sides.
        p->drawRoundedRect(QRectF(l.pill).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        drawLine(p, l.label, look::pillText);
        p->restore();
        return;
    }
    if (l.body.isNull()) {
        p->restore();
        return;
    }
    const QColor& ink = l.own ? look::ownInk : AppTheme::onSurface;
    if (!l.avatar.isNull()) {
        p->setPen(look::faded(l.avatarColour, 0.25));
        p->setBrush(look::faded(l.avatarColour, 0.12));
        p->drawRoundedRect(QRectF(l.avatar).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p->setFont(sized(option.font, option.font.pointSize(), true));
        p->setPen(l.avatarColour);
        p->drawText(l.avatar, Qt::AlignCenter, l.initials);
        drawLine(p, l.name, l.nameColour);
    }
    // The tighter corner is at the bottom on the sender's side: right for own messages, left
    // beside the avatar for others'.
    const QPainterPath body = bubblePath(QRectF(l.body).adjusted(0.5, 0.5, -0.5, -0.5), 20, 6, l.own);
    if (l.own) {
        QLinearGradient gradient(l.body.topLeft(), l.body.bottomRight());
        gradient.setColorAt(0, look::ownFrom);
        gradient.setColorAt(1, look::ownTo);
        p->setPen(Qt::NoPen);
        p->setBrush(gradient);
    } else {
        p->setPen(look::rule);
        p->setBrush(AppTheme::surface);
    }
    p->drawPath(body);
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(AppTheme::secondary, 2));
        // A pen 2 wide reaches 1 pixel to either side of its path, so the inset of 1 puts the
        // ring's outer edge on the body's.
        p->setBrush(Qt::NoBrush);
        p->drawPath(bubblePath(QRectF(l.body).adjusted(1, 1, -1, -1), 20, 6, l.own));
    }
    if (!l.replyStrip.isNull()) {
        p->setPen(Qt::NoPen);
        p->setBrush(l.own ? look::white(0.15) : look::othersStripFill);
        p->drawRoundedRect(l.replyStrip, 6, 6);
        p->setBrush(l.own ? look::ownStripEdge : look::othersStripEdge);
        // The bar stops 2 pixels short at both ends, where the strip's corners are rounded.
        p->drawRect(QRect(l.replyStrip.left(), l.replyStrip.top() + 2, 4, l.replyStrip.height() - 4));
        drawLine(p, l.replySender, ink);
        drawLine(p, l.replyContent, ink);
    }
    if (!l.text.isNull()) {
        QTextDocument& doc = textDocument(l, option.font);
        QAbstractTextDocumentLayout::PaintContext context;
        // The palette colours the text that has no colour of its own in the HTML, so the ink is
        // chosen at drawing time and is not part of the kept document.
        context.palette.setColor(QPalette::Text, ink);
        p->save();
        p->translate(l.text.topLeft());
        p->setClipRect(QRect(QPoint(0, 0), l.text.size()));
        doc.documentLayout()->draw(p, context);
        p->restore();
    }
    if (!l.picture.isNull() && !l.thumbnail.isNull()) {
        // The thumbnail was scaled by height alone and may be wider than its place. An image of
        // 600 by 200 shows its left 260 pixels, while a narrower one is centred.
        const QPixmap shown = l.thumbnail.copy(0, 0, std::min(l.thumbnail.width(), l.picture.width()), l.picture.height());
        p->drawPixmap(l.picture.left() + (l.picture.width() - shown.width()) / 2, l.picture.top(), shown);
    }
    drawLine(p, l.imageState, ink, Qt::AlignCenter);
    drawLine(p, l.caption, ink);
    if (!l.card.isNull()) {
        p->setPen(look::faded(l.accent, 0.35));
        p->setBrush(l.own ? look::white(0.1) : look::othersCardFill);
        p->drawRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p->setPen(Qt::NoPen);
        p->setBrush(look::faded(l.accent, 0.15));
        p->drawEllipse(l.cardIcon);
        p->drawPixmap(l.cardIcon.left() + 4, l.cardIcon.top() + 4,
                      glyphIcon(chat_forms::recordIcon(l.type), l.accent, 18).pixmap(18, 18));
        drawLine(p, l.cardLabel, l.accent);
        for (const ChatBubbleLayout::Line& line : l.cardLines) drawLine(p, line, ink);
        drawLine(p, l.cardMore, ink, Qt::AlignRight | Qt::AlignTop);
    }
    drawLine(p, l.time, ink);
    if (l.own) drawLine(p, l.tick, l.seen ? look::seenTick : look::white(0.54));
    p->restore();
}

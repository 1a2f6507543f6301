#include "screens/chat/chat_bubble.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "screens/chat/chat_forms.h"
#include "widgets/glyph_icon.h"

namespace {

QString rgba(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QLabel* label(const QString& text, const QString& name, const QString& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setStyleSheet(style);
    l->setWordWrap(true);
    return l;
}

// The lines `text` takes at `width` in `font`: broken at blanks, inside a word only where one word
// is wider than the line. With `most` above 0, the last line kept holds the rest cut with an
// ellipsis, and `cut` says so.
QStringList linesOf(QString text, const QFont& font, int width, int most, bool& cut) {
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<int> starts;
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts << line.textStart();
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    cut = most > 0 && lines.size() > most;
    if (cut) {
        lines = lines.mid(0, most);
        const QString rest = text.mid(starts[most - 1]).simplified();
        lines.last() = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

// A line of a record card in its own font, broken into the lines the card's width holds: the
// card's height then comes from the lines themselves.
QLabel* cardText(const QString& text, const QString& name, int pointSize, bool bold, int width, int most,
                 QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    QFont font = l->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    l->setFont(font);
    bool cut = false;
    l->setText(linesOf(text, font, width, most, cut).join(QLatin1Char('\n')));
    if (cut) l->setToolTip(text);
    return l;
}

} // namespace

QLabel* chatAvatar(const QString& name, QWidget* parent) {
    const QColor c = chat_forms::avatarColour(name);
    auto* avatar = new QLabel(chat_forms::initials(name), parent);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("background:%1;border:1px solid %2;border-radius:10px;color:%3;font-weight:bold;")
                              .arg(rgba(c, 0.12), rgba(c, 0.25), c.name()));
    return avatar;
}

ChatBubble::ChatBubble(const ChatMessage& message, bool own, int maxWidth, Actions actions, QWidget* parent)
    : QFrame(parent), m_message(message), m_own(own), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("bubble"));
    setProperty("messageId", message.messageId);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(message.senderName + QStringLiteral(": ") +
                      (message.type == ChatMessageType::text ? message.content : chat_forms::replyLine(message)));
    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        if (m_actions.options) m_actions.options();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    if (own) {
        row->addStretch(1);
        row->addWidget(body(maxWidth));
        return;
    }
    row->addWidget(chatAvatar(message.senderName, this), 0, Qt::AlignBottom);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name = label(message.senderName, QStringLiteral("senderName"),
                       QStringLiteral("font-weight:bold;font-size:11pt;color:%1;")
                           .arg(chat_forms::nameColour(message.senderName).name()),
                       this);
    column->addWidget(name);
    column->addWidget(body(maxWidth));
    row->addLayout(column);
    row->addStretch(1);
}

QWidget* ChatBubble::body(int maxWidth) {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("bubbleBody"));
    frame->setMaximumWidth(maxWidth);
    const QColor textColour = m_own ? QColor(Qt::white) : QColor(0x26, 0x32, 0x38);
    frame->setStyleSheet(
        m_own ? QStringLiteral("#bubbleBody{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #1E3C72,stop:1 "
                               "#2A5298);border-radius:20px;border-bottom-right-radius:6px;}"
                               "#bubbleBody QLabel{color:white;}")
              : QStringLiteral("#bubbleBody{background:white;border:1px solid #E0E0E0;border-radius:20px;"
                               "border-bottom-left-radius:6px;} #bubbleBody QLabel{color:#263238;}"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 8, 12, 6);
    layout->setSpacing(4);
    if (m_message.replyToMessageId) {
        auto* strip = new QFrame(frame);
        strip->setObjectName(QStringLiteral("replyStrip"));
        strip->setStyleSheet(QStringLiteral("#replyStrip{background:%1;border-left:4px solid %2;border-radius:6px;}")
                                 .arg(m_own ? QStringLiteral("rgba(255,255,255,0.15)") : QStringLiteral("#EEF3FB"),
                                      m_own ? QStringLiteral("#90CAF9") : QStringLiteral("#1565C0")));
        auto* s = new QVBoxLayout(strip);
        s->setContentsMargins(8, 4, 8, 4);
        s->addWidget(label(m_message.replyToSenderName.value_or(QString()), QStringLiteral("replySender"),
                           QStringLiteral("font-weight:bold;"), strip));
        auto* quoted = label(m_message.replyToContent.value_or(QString()), QStringLiteral("replyContent"), QString(),
                             strip);
        quoted->setMaximumHeight(quoted->fontMetrics().lineSpacing() * 2 + 2);
        s->addWidget(quoted);
        layout->addWidget(strip);
    }
    layout->addWidget(content(frame, textColour, maxWidth));
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* time = label(m_message.timestamp.toLocalTime().toString(QStringLiteral("HH:mm")), QStringLiteral("time"),
                       QStringLiteral("font-size:8pt;"), frame);
    time->setWordWrap(false);
    footer->addWidget(time);
    if (m_own) {
        const bool seen = chat_forms::seenCount(m_message) > 0;
        auto* tick = label(seen ? QStringLiteral("✓✓") : QStringLiteral("✓"), QStringLiteral("seenTick"),
                           seen ? QStringLiteral("color:#81D4FA;font-size:8pt;")
                                : QStringLiteral("color:rgba(255,255,255,0.54);font-size:8pt;"),
                           frame);
        tick->setWordWrap(false);
        tick->setAccessibleName(seen ? QStringLiteral("Seen") : QStringLiteral("Sent"));
        footer->addWidget(tick);
    }
    layout->addLayout(footer);
    return frame;
}

QWidget* ChatBubble::content(QWidget* parent, const QColor& textColour, int maxWidth) {
    if (m_message.type == ChatMessageType::image) return imageContent(parent, textColour);
    if (chat_forms::isRecord(m_message.type)) return recordCard(parent, maxWidth);
    auto* text = label(chat_forms::textHtml(m_message.content, !m_message.mentionedUserIds.isEmpty(), m_own),
                       QStringLiteral("text"), QString(), parent);
    text->setTextFormat(Qt::RichText);
    return text;
}

QWidget* ChatBubble::imageContent(QWidget* parent, const QColor&) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::optional<QString> path = m_message.localImagePath;
    if (path && QFileInfo::exists(*path)) {
        auto* picture = new QPushButton(box);
        picture->setObjectName(QStringLiteral("picture"));
        picture->setFlat(true);
        picture->setCursor(Qt::PointingHandCursor);
        picture->setAccessibleName(QStringLiteral("Open picture"));
        const QPixmap pixmap(*path);
        picture->setIcon(QIcon(pixmap.scaledToHeight(200, Qt::SmoothTransformation)));
        picture->setIconSize(QSize(std::min(260, pixmap.isNull() ? 260 : pixmap.width() * 200 / std::max(1, pixmap.height())), 200));
        picture->setMinimumHeight(200);
        connect(picture, &QPushButton::clicked, this, [this, p = *path] {
            if (m_actions.openImage) m_actions.openImage(p);
        });
        layout->addWidget(picture);
    } else {
        const bool localOnly = !m_own && m_message.imageSourceHost.value_or(QString()).isEmpty();
        auto* placeholder = label(localOnly ? QStringLiteral("📵  ") + kLocalOnly : QStringLiteral("⏳  ") + kDownloading,
                                  QStringLiteral("imageState"), QString(), box);
        placeholder->setProperty("state", localOnly ? kLocalOnly : kDownloading);
        placeholder->setMinimumHeight(140);
        placeholder->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder);
    }
    if (!m_message.content.isEmpty()) {
        auto* caption = label(m_message.content, QStringLiteral("caption"), QStringLiteral("font-style:italic;"), box);
        caption->setTextFormat(Qt::PlainText);
        layout->addWidget(caption);
    }
    return box;
}

QWidget* ChatBubble::recordCard(QWidget* parent, int maxWidth) {
    const auto attachment = chat_forms::parseAttachment(m_message.attachmentJson);
    auto* card = new ChatLayoutButton(parent);
    card->setObjectName(QStringLiteral("recordCard"));
    card->setFlat(true);
    card->setCursor(Qt::PointingHandCursor);
    if (!attachment) {
        card->setEnabled(false);
        card->hide();
        return card;
    }
    // Inside the bubble's own margins.
    const int width = std::max(120, std::min(kCardWidth, maxWidth - 24));
    card->setFixedWidth(width);
    const QColor accent = chat_forms::accent(m_message.type);
    card->setStyleSheet(
        QStringLiteral("#recordCard{text-align:left;border:1px solid %1;border-radius:12px;"
                       "background:%2;padding:0;}")
            .arg(rgba(accent, 0.35), m_own ? QStringLiteral("rgba(255,255,255,0.1)") : QStringLiteral("#FAFAFA")));
    auto* layout = new QVBoxLayout(card);
    const int margin = 10;
    layout->setContentsMargins(margin, 8, margin, 8);
    layout->setSpacing(4);
    // The card's border is drawn inside its rectangle.
    const int textWidth = width - 2 * margin - 2;

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* mark = new QLabel(card);
    mark->setObjectName(QStringLiteral("cardIcon"));
    mark->setFixedSize(26, 26);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(glyphIcon(chat_forms::recordIcon(m_message.type), accent, 18).pixmap(18, 18));
    mark->setStyleSheet(QStringLiteral("background:%1;border-radius:13px;").arg(rgba(accent, 0.15)));
    header->addWidget(mark);
    auto* kind =
        cardText(chat_forms::cardLabel(m_message.type), QStringLiteral("cardLabel"), 8, true, textWidth - 32, 1, card);
    kind->setStyleSheet(QStringLiteral("color:%1;").arg(accent.name()));
    header->addWidget(kind, 1);
    layout->addLayout(header);

    const QStringList lines = chat_forms::cardLines(m_message.type, *attachment);
    for (int i = 0; i < lines.size(); ++i) {
        // A product's name is held to two lines; every other line shows whole.
        const int most = i == 0 && m_message.type == ChatMessageType::product ? 2 : 0;
        layout->addWidget(cardText(lines[i], QStringLiteral("cardLine"), 9, i == 0, textWidth, most, card));
    }
    auto* more = cardText(QStringLiteral("View Details →"), QStringLiteral("cardMore"), 8, false, textWidth, 1, card);
    more->setAlignment(Qt::AlignRight);
    layout->addWidget(more);
    QString accessible = chat_forms::cardLabel(m_message.type);
    for (const QString& l : lines) accessible += QStringLiteral(", ") + l;
    card->setAccessibleName(accessible);
    connect(card, &QPushButton::clicked, this, [this] {
        if (m_actions.openRecord) m_actions.openRecord();
    });
    return card;
}

void ChatBubble::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_samples = {Sample{event->position().toPoint(), qint64(event->timestamp())}};
        m_longPressed = false;
        m_longPress->start();
    }
    QFrame::mousePressEvent(event);
}

void ChatBubble::mouseMoveEvent(QMouseEvent* event) {
    if (!m_samples.isEmpty()) {
        m_samples.append({event->position().toPoint(), qint64(event->timestamp())});
        const QPoint moved = event->position().toPoint() - m_samples.first().at;
        if (moved.manhattanLength() > 8) m_longPress->stop();
    }
    QFrame::mouseMoveEvent(event);
}

void ChatBubble::mouseReleaseEvent(QMouseEvent* event) {
    m_longPress->stop();
    if (event->button() == Qt::LeftButton && !m_samples.isEmpty() && !m_longPressed) {
        // The speed at the end of the drag: from the first point of its last 100 ms, or the last
        // point before them.
        const QPoint end = event->position().toPoint();
        const qint64 at = qint64(event->timestamp());
        Sample from = m_samples.first();
        for (const Sample& s : m_samples) {
            from = s;
            if (s.ms >= at - 100) break;
        }
        const QPoint d = end - from.at;
        if (d.x() > 0 && std::abs(d.x()) > std::abs(d.y()) &&
            chat_forms::speed(d.x(), at - from.ms) > kReplySpeed && m_actions.reply)
            m_actions.reply();
    }
    m_samples.clear();
    QFrame::mouseReleaseEvent(event);
}

void ChatBubble::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (m_actions.options) m_actions.options();
}

void ChatBubble::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Menu:
    case Qt::Key_Space:
        if (m_actions.options) m_actions.options();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

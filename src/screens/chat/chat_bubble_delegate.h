#pragma once

#include <QCache>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QStyledItemDelegate>
#include <QTextDocument>

#include "models/chat_message.h"

// Where each part of one row of the message list goes, in the row's own coordinates, and what it
// reads: worked out once per message and width, then drawn, measured and hit by the pointer from
// the same figures.
struct ChatBubbleLayout {
    struct Line {
        QRect rect;
        QString text; // broken into its lines with '\n'
        QFont font;
        QString toolTip; // the whole text of a line cut with an ellipsis
    };

    QSize size;
    // Tells one working-out from another, so that what is kept from drawing it follows it.
    quint64 serial = 0;
    bool separator = false;
    bool own = false;
    QString messageId;
    ChatMessageType type = ChatMessageType::text;

    // A separator: its pill and text.
    QRect pill;
    Line label;

    // Others' messages: the avatar and the sender's name.
    QRect avatar;
    QString initials;
    QColor avatarColour;
    Line name;
    QColor nameColour;

    QRect body;
    // A reply: the quoted message.
    QRect replyStrip;
    Line replySender;
    Line replyContent;

    // A text: its rich text at the width it is drawn.
    QRect text;
    QString html;
    // A picture: the thumbnail when the file is here, its state while not.
    QRect picture;
    QString picturePath;
    QPixmap thumbnail;
    Line imageState;
    QString imageStateKind; // ChatBubbleDelegate::kDownloading or kLocalOnly
    Line caption;
    // A shared record's card.
    QRect card;
    QRect cardIcon;
    QColor accent;
    Line cardLabel;
    QList<Line> cardLines;
    Line cardMore;

    Line time;
    Line tick; // own messages: "✓" sent, "✓✓" seen
    bool seen = false;
};

// Draws a row of the chat's message list: a day separator, or a message's bubble (the sender's
// avatar and name on others' messages, the quoted reply, the text, picture or shared-record card,
// the time and the seen tick on own ones). A message's drawing is kept until its row's revision
// or the width changes, so a list that grows by one row lays out again from what it kept.
class ChatBubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 240;
    static constexpr int kAvatarSize = 36;
    static inline const QString kDownloading = QStringLiteral("Downloading image...");
    static inline const QString kLocalOnly = QStringLiteral("Image only available on local network");
    static inline const QString kViewDetails = QStringLiteral("View Details →");

    // `bubbleWidth` gives the widest a bubble's body may be.
    ChatBubbleDelegate(std::function<int()> bubbleWidth, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The layout of the row at `rowWidth`, from what was kept when it is still good.
    const ChatBubbleLayout& layoutOf(const QModelIndex& index, int rowWidth, const QFont& font) const;
    // Drops what was kept (a message removed, the font changed).
    void forget() {
        m_kept.clear();
        m_documents.clear();
    }

private:
    ChatBubbleLayout build(const QModelIndex& index, int rowWidth, const QFont& font) const;
    // The text's document of a layout, laid out at its width; kept for the rows drawn last.
    QTextDocument& textDocument(const ChatBubbleLayout& l, const QFont& font) const;

    struct Kept {
        int revision = -1;
        int rowWidth = -1;
        int maxWidth = -1;
        QString label;
        QString id; // a separator's: the first message of its day
        ChatBubbleLayout layout;
    };
    std::function<int()> m_bubbleWidth;
    mutable QList<Kept> m_kept; // by row
    mutable quint64 m_serial = 0;
    // A screenful of rows and more: a document per message held for the whole chat would cost
    // more memory than the rest of the screen.
    mutable QCache<quint64, QTextDocument> m_documents{256};
};

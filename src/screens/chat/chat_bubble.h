#pragma once

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QPushButton>
#include <functional>

#include "models/chat_message.h"

class QLabel;
class QTimer;

// One message of the team chat: the sender's avatar and name (others' messages), the quoted reply,
// the text, picture or shared-record card, and the time with the seen tick (own messages). A swipe
// to the right faster than 200 px/s answers it; a long press, a right click, Return or the menu key
// opens its options.
class ChatBubble : public QFrame {
    Q_OBJECT
public:
    static constexpr double kReplySpeed = 200.0;
    static constexpr int kLongPressMs = 500;
    // A shared record's card: wide enough for a product's name and its price line, narrower
    // only where the bubble itself must be.
    static constexpr int kCardWidth = 240;
    static inline const QString kDownloading = QStringLiteral("Downloading image...");
    static inline const QString kLocalOnly = QStringLiteral("Image only available on local network");

    struct Actions {
        std::function<void()> reply;
        std::function<void()> options;
        std::function<void()> openRecord;
        std::function<void(const QString& path)> openImage;
    };

    // `maxWidth`: the widest the body may be.
    ChatBubble(const ChatMessage& message, bool own, int maxWidth, Actions actions, QWidget* parent = nullptr);

    const ChatMessage& message() const { return m_message; }
    bool isOwn() const { return m_own; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* body(int maxWidth);
    QWidget* content(QWidget* parent, const QColor& textColour, int maxWidth);
    QWidget* imageContent(QWidget* parent, const QColor& textColour);
    QWidget* recordCard(QWidget* parent, int maxWidth);

    struct Sample {
        QPoint at;
        qint64 ms;
    };

    ChatMessage m_message;
    bool m_own;
    Actions m_actions;
    QList<Sample> m_samples;
    QTimer* m_longPress = nullptr;
    bool m_longPressed = false;
};

// The 36-pixel rounded square with a person's initials in their colour.
QLabel* chatAvatar(const QString& name, QWidget* parent);

// A push button that is as large as the layout of what it holds (a card's lines, a tab's mark and
// name): a push button of its own measures only its label, which these leave empty.
class ChatLayoutButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override { return QWidget::sizeHint(); }
    QSize minimumSizeHint() const override { return QWidget::minimumSizeHint(); }
};

#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <optional>

#include "models/chat_message.h"

class AppContext;
class ChatClient;
class ChatDeck;
#include <QDialog>
#include <QFrame>
class ChatBubbleDelegate;
class ChatMessageModel;
struct ChatBubbleLayout;
class QLabel;
class QListView;
class QListWidget;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

// "/chat": the shop's one conversation, oldest first under day separators, the typing line above
// it, the composer under it (replies, mentions of the users typing, pictures and shared records),
// and the collaboration deck beside it from 900 px wide (from the app bar below that). While it
// is shown the chat knows its screen is open. The messages are rows of a model drawn by a delegate:
// a change of the chat inserts the new rows at the end and redraws the changed ones, and a typing
// mark touches only the typing line (and the deck).
//
// Keys: Return sends (Shift+Return starts a line), Ctrl+Shift+A opens the attach sheet,
// Ctrl+Shift+D the deck sheet, Up and Down move between messages, Return, Space or the menu key on
// one opens its options; Escape closes (the router's). On a message a swipe to the right faster
// than 200 px/s answers it, and a long press or a right click opens its options.
class ChatScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 900;
    static constexpr int kPickerLimit = 10;
    static inline const QString kTitle = QStringLiteral("Team Chat");
    static inline const QString kInvoiceNotFound = QStringLiteral("Invoice not found on this device");
    static inline const QString kProductNotFound = QStringLiteral("Product not found on this device");
    static inline const QString kCustomerNotFound = QStringLiteral("Customer not found on this device");
    static inline const QString kHint = QStringLiteral("Message team... (@ to mention)");
    static constexpr double kReplySpeed = 200.0;
    static constexpr int kLongPressMs = 500;

    explicit ChatScreen(AppContext& context, QWidget* parent = nullptr);
    ~ChatScreen() override;

    // ---- what is shown ----
    bool isWide() const { return m_wide; }
    // The labels of the day separators, top to bottom.
    QStringList separatorLabels() const;
    // Where the parts of a message's bubble are drawn, in its row; null for no such message.
    const ChatBubbleLayout* bubbleLayout(const QString& messageId) const;
    // The message's row in the list's viewport.
    QRect bubbleRect(const QString& messageId) const;
    QString typingText() const;
    ChatDeck* deckPanel() const { return m_deckPanel; }
    // The deck of the sheet while one is open.
    ChatDeck* deckSheet() const;
    // The options sheet, picker or deck sheet now open, if any.
    QDialog* openDialog() const { return m_dialog; }

    // ---- the composer ----
    const std::optional<ChatMessage>& replyTarget() const { return m_replyTo; }
    QString replyPreviewLine() const;
    const QStringList& mentionedUserIds() const { return m_mentionedUserIds; }

    // ---- what the user does ----
    void send();
    void startReply(const ChatMessage& message);
    void cancelReply();
    void insertMention(const QString& userId, const QString& name);
    void toggleAttachSheet();
    void closeAttachSheet();
    void pickImage();
    // Reads the offer list and opens the picker of the kind (invoice, product or customer).
    void pickAndShare(ChatMessageType kind);
    void openAttachment(const ChatMessage& message);
    QDialog* showOptions(const QString& messageId);
    void openDeckSheet();
    void openImage(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildComposer();
    QWidget* buildAttachSheet(QWidget* parent);
    QWidget* buildEmptyView();
    void onChatChanged();
    void updateList(const QList<ChatMessage>& messages);
    void rebuildTyping(const QHash<QString, QString>& typing);
    void rebuildDeck(const QList<ChatMessage>& messages, const QHash<QString, QString>& typing);
    void updateLayoutMode();
    void updateReplyPreview();
    void onTextChanged();
    void markAllSeen();
    void scrollToBottom();
    void showFailure(const QString& message);
    void shareRecord(ChatMessageType kind, const QJsonObject& summary);
    void openDialog(QDialog* dialog);
    bool isOwn(const ChatMessage& message) const;
    int bubbleWidth() const;
    // The pointer on the message list: swipes, long presses, clicks on pictures and cards.
    bool listEvent(QEvent* event);
    QModelIndex messageIndexAt(const QPoint& at) const;
    const ChatMessage* messageOf(const QModelIndex& index) const;

    AppContext& m_context;
    ChatClient& m_chat;
    QString m_userId;
    QString m_terminalKey;
    QLabel* m_linkSubtitle = nullptr;
    QLabel* m_linkChip = nullptr;
    void refreshLinks();
    bool m_wide = false;
    int m_deckTab = 0;
    bool m_marking = false;
    bool m_markAgain = false;
    bool m_showAttachSheet = false;
    std::optional<ChatMessage> m_replyTo;
    QStringList m_mentionedUserIds;
    QList<QPair<QString, QString>> m_mentionSuggestions;
    std::unique_ptr<QTemporaryDir> m_pictures;

    QToolButton* m_deckButton = nullptr;
    QWidget* m_deckHolder = nullptr;
    ChatDeck* m_deckPanel = nullptr;
    QFrame* m_deckRule = nullptr;
    QFrame* m_typing = nullptr;
    QLabel* m_typingText = nullptr;
    QStackedWidget* m_listStack = nullptr;
    QListView* m_list = nullptr;
    ChatMessageModel* m_model = nullptr;
    ChatBubbleDelegate* m_delegate = nullptr;
    struct Sample {
        QPoint at;
        qint64 ms;
    };
    QList<Sample> m_samples;
    QString m_pressed; // the message under a press
    QTimer* m_longPress = nullptr;
    bool m_longPressed = false;
    QWidget* m_empty = nullptr;
    QWidget* m_attachSheet = nullptr;
    QListWidget* m_mentions = nullptr;
    QFrame* m_replyPreview = nullptr;
    QLabel* m_replySender = nullptr;
    QLabel* m_replyLine = nullptr;
    QPlainTextEdit* m_field = nullptr;
    QPushButton* m_attachButton = nullptr;
    QPointer<QDialog> m_dialog;
    QPointer<ChatDeck> m_sheetDeck;
    // What the side panel was built from: its pictures and records, and its typing marks.
    QStringList m_deckShared;
    QHash<QString, QString> m_deckTyping;
};

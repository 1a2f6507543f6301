#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include "models/chat_message.h"

// The rows of the chat's message list, oldest first: a day separator before the first message of
// each day, then the messages. The chat only grows at its end and changes messages in place (seen
// marks, pictures arriving), so `setMessages` tells the view exactly that: rows inserted at the end
// and the changed rows; only a history that lost or reordered messages resets the whole list.
class ChatMessageModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        MessageIdRole,
        LabelRole, // a separator's text
        OwnRole,
        // Rises whenever what a row shows changes, so a drawing kept for it can be told stale.
        RevisionRole,
    };
    enum Kind { SeparatorRow = 0, MessageRow = 1 };

    // Own messages are those of `userId` written on this terminal (`terminalKey`).
    ChatMessageModel(const QString& userId, const QString& terminalKey, QObject* parent = nullptr);

    // `today` names the separators ("Today", "Yesterday").
    void setMessages(const QList<ChatMessage>& messages, const QDate& today);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // -1 when the chat has no such message.
    int rowOf(const QString& messageId) const { return m_rowOf.value(messageId, -1); }
    // The message of a message row; null for a separator or a row out of range.
    const ChatMessage* messageAt(int row) const;
    bool isOwn(const ChatMessage& message) const { return message.isOwnOn(m_userId, m_terminalKey); }
    QStringList separatorLabels() const;

    struct Row {
        Kind kind = MessageRow;
        QString label;
        // A separator holds the first message of its day.
        ChatMessage message{QDateTime()};
        int revision = 0;
    };
    // The row itself, for a delegate that reads every row at each layout; null out of range.
    const Row* rowAt(int row) const { return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr; }

private:
    void appendRows(QList<Row>& rows, const QList<ChatMessage>& messages, qsizetype from) const;
    void reindex();

    QString m_userId;
    QString m_terminalKey;
    QDate m_today;
    QList<Row> m_rows;
    QList<int> m_messageRows; // the row of each message, in the chat's order
    QHash<QString, int> m_rowOf;
};

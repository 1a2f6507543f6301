/*
 * Turns the chat's flat message list into list rows, with a separator before each day's first
 * message. setMessages compares message ids with those it holds: while the old list is still the
 * start of the new one, it changes rows in place and appends the rest, otherwise it rebuilds the
 * rows under a model reset. m_messageRows and m_rowOf hold positions in m_rows, and they stay
 * right because rows are added at the end or rebuilt together with reindex.
 */
#include "screens/chat/chat_message_model.h"

#include "screens/chat/chat_forms.h"

namespace {

// What a bubble shows of a message; the rest (sync times, ports) never reaches the screen.
bool showsSame(const ChatMessage& a, const ChatMessage& b) {
    // A field that a bubble begins to show must be added here, or a change to it alone never
    // reaches the view. The id is left out, as setMessages has matched it before.
    return a.content == b.content && a.type == b.type && a.senderName == b.senderName &&
           a.seenByUserIds == b.seenByUserIds && a.localImagePath == b.localImagePath &&
           a.imageSourceHost == b.imageSourceHost && a.attachmentJson == b.attachmentJson &&
           a.replyToMessageId == b.replyToMessageId && a.replyToContent == b.replyToContent &&
           a.replyToSenderName == b.replyToSenderName && a.mentionedUserIds == b.mentionedUserIds &&
           a.timestamp == b.timestamp;
}

} // namespace

ChatMessageModel::ChatMessageModel(const QString& userId, const QString& terminalKey, QObject* parent)
    : QAbstractListModel(parent), m_userId(userId), m_terminalKey(terminalKey) {}

int ChatMessageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

const ChatMessage* ChatMessageModel::messageAt(int row) const {
    if (row < 0 || row >= m_rows.size() || m_rows[row].kind != MessageRow) return nullptr;
    return &m_rows[row].message;
}

QStringList ChatMessageModel::separatorLabels() const {
    QStringList out;
    for (const Row& r : m_rows)
        if (r.kind == SeparatorRow) out << r.label;
    return out;
}

QVariant ChatMessageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row& r = m_rows[index.row()];
    switch (role) {
    case KindRole:
        return int(r.kind);
    case MessageIdRole:
        return r.kind == MessageRow ? r.message.messageId : QString();
    case LabelRole:
        return r.label;
    case OwnRole:
        return r.kind == MessageRow && isOwn(r.message);
    case RevisionRole:
        return r.revision;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (r.kind == SeparatorRow) return r.label;
        return r.message.senderName + QStringLiteral(": ") +
               (r.message.type == ChatMessageType::text ? r.message.content : chat_forms::replyLine(r.message));
    default:
        return {};
    }
}

Qt::ItemFlags ChatMessageModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return Qt::NoItemFlags;
    // A separator is passed over by the keyboard.
    return m_rows[index.row()].kind == MessageRow ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// `from` may be above 0 only when messages[from - 1] is the message before the first new one,
// because its day decides on the separator.
void ChatMessageModel::appendRows(QList<Row>& rows, const QList<ChatMessage>& messages, qsizetype from) const {
    for (qsizetype i = from; i < messages.size(); ++i) {
        const ChatMessage& m = messages[i];
        if (i == 0 || !chat_forms::sameDay(messages[i - 1].timestamp, m.timestamp)) {
            Row separator;
            separator.kind = SeparatorRow;
            separator.label = chat_forms::separatorLabel(m.timestamp, m_today);
            // Kept so that setMessages can work out the label again from the timestamp once
            // `today` has moved on.
            separator.message = m;
            rows.append(std::move(separator));
        }
        Row row;
        row.message = m;
        rows.append(std::move(row));
    }
}

void ChatMessageModel::reindex() {
    m_messageRows.clear();
    m_rowOf.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == MessageRow) {
            m_messageRows.append(i);
            m_rowOf.insert(m_rows[i].message.messageId, i);
        }
}

void ChatMessageModel::setMessages(const QList<ChatMessage>& messages, const QDate& today) {
    const qsizetype kept = m_messageRows.size();
    // With a, b shown, a, b, c grows, while a, c or a alone resets. An empty model also counts as
    // growing, so its first messages arrive as inserted rows.
    bool grows = messages.size() >= kept;
    for (qsizetype i = 0; grows && i < kept; ++i)
        grows = m_rows[m_messageRows[i]].message.messageId == messages[i].messageId;
    if (!grows) {
        beginResetModel();
        m_today = today;
        // The new rows start again at revision 0, so after a reset a revision number cannot be
        // compared with one read before it.
        m_rows.clear();
        appendRows(m_rows, messages, 0);
        reindex();
        endResetModel();
        return;
    }

    // Changed rows in runs, so a seen mark on the last few messages is one signal.
    int runFrom = -1;
    int runTo = -1;
    auto flush = [&] {
        if (runFrom >= 0) Q_EMIT dataChanged(this->index(runFrom), this->index(runTo));
        runFrom = runTo = -1;
    };
    auto changed = [&](int row) {
        ++m_rows[row].revision;
        // A gap ends the run: changes at rows 3, 4 and 6 are sent as 3 to 4 and then 6.
        if (runFrom >= 0 && row != runTo + 1) flush();
        if (runFrom < 0) runFrom = row;
        runTo = row;
    };
    // Compared before m_today is overwritten. On a new day "Today" may have to become "Yesterday"
    // although no message changed.
    const bool newDay = today != m_today;
    m_today = today;
    for (int row = 0; row < m_rows.size(); ++row) {
        Row& r = m_rows[row];
        if (r.kind == SeparatorRow) {
            if (!newDay) continue;
            const QString label = chat_forms::separatorLabel(r.message.timestamp, today);
            if (label == r.label) continue;
            r.label = label;
            changed(row);
        }
    }
    for (qsizetype i = 0; i < kept; ++i) {
        const int row = m_messageRows[i];
        if (showsSame(m_rows[row].message, messages[i])) continue;
        m_rows[row].message = messages[i];
        changed(row);
    }
    // The last run is still open here and must be sent before rows are inserted.
    flush();

    if (messages.size() == kept) return;
    QList<Row> added;
    if (kept > 0) {
        // The day of the last message shown decides whether the first new one opens a day.
        appendRows(added, messages.mid(kept - 1), 1);
    } else {
        appendRows(added, messages, 0);
    }
    // The view has to hear the range before the rows exist, so they are prepared in `added` first.
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(added.size()) - 1);
    for (Row& r : added) {
        if (r.kind == MessageRow) {
            // The size before the append is the position the row is about to take.
            m_messageRows.append(int(m_rows.size()));
            m_rowOf.insert(r.message.messageId, int(m_rows.size()));
        }
        m_rows.append(std::move(r));
    }
    endInsertRows();
}

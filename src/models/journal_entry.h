#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "utils/ordered_json.h"

// One debit or credit line of a journal entry; stored and synced with its entry.
struct JournalEntryLine {
    explicit JournalEntryLine(const QDateTime& now) : createdAt(now) {}

    qint64 id = 0;
    QString lineId; // empty until the entry is saved: the journal's data-access object gives it one
    QString entryId;
    QString vendorId;
    QString accountId;
    QString accountName; // the account's name when posted
    double debitAmount = 0;
    double creditAmount = 0;
    std::optional<QString> description;
    qint64 sortOrder = 0; // position in its entry, from 0
    QDateTime createdAt;

    // The line as saved under an entry; sortOrder is kept when not given, everything else always.
    JournalEntryLine copyWith(const QString& entryId, const QString& vendorId,
                              std::optional<qint64> sortOrder = std::nullopt) const;

    // "<entryId>-L<sortOrder>": the id of a line saved without one, unique within the entry.
    static QString makeLineId(const QString& entryId, qint64 sortOrder);

    OrderedJson toJson() const;
    static JournalEntryLine fromJson(const QJsonObject& json, const QDateTime& now);
};

// One balanced double-entry posting, owning its lines.
struct JournalEntry {
    explicit JournalEntry(const QDateTime& now) : entryDate(now), createdAt(now), lastModifiedAt(now) {}

    qint64 id = 0; // local row id, 0 until stored
    QString entryId;
    QString vendorId;
    QDateTime entryDate;
    QString narration;
    // "manual" and "contra" from the journal form; "invoice", "purchase", "salesReturn",
    // "purchaseReturn", "paymentReceived", "paymentMade", "refundGiven", "refundReceived", "expense",
    // "wage", "advance", "damage" from the posting rules.
    QString referenceType = QStringLiteral("manual");
    std::optional<QString> referenceId;
    bool isPosted = true;
    std::vector<JournalEntryLine> lines;
    QDateTime createdAt;
    QString createdBy;
    QDateTime lastModifiedAt;
    QString lastModifiedBy;
    bool isSynced = false;
    bool isDeleted = false;
    // How many entries this one stands for: 1 for an entry of the books; more for one day's kept
    // sums of a type, which the journal's summing views read in place of that day's entries.
    int standsFor = 1;

    struct Changes {
        std::optional<std::vector<JournalEntryLine>> lines{};
        std::optional<QDateTime> lastModifiedAt{};
        std::optional<QString> lastModifiedBy{};
        std::optional<bool> isSynced{};
        std::optional<bool> isDeleted{};
    };
    // What is not given stays; nothing is refreshed by itself.
    JournalEntry copyWith(const Changes& changes) const;

    // The sums of the lines' debits and of their credits, in line order.
    double debitTotal() const;
    double creditTotal() const;
    // Whether the narration, the reference id, the reference type or a line's account name holds
    // `loweredQuery` (given in lower case), in any letter case.
    bool matches(const QString& loweredQuery) const;

    // The lines as they are stored: each under this entry and vendor, numbered by its place in the
    // list. A line without an id keeps none here: the save gives it one, the same way for every
    // path, so that no two lines of an entry share an id (an edited entry keeps the ids of its old
    // lines, and a new line's place may be one an old line's id already names).
    std::vector<JournalEntryLine> linesForSaving() const;

    // "<vendorId>-JE-<terminal key or UNK>-<epoch ms>", the time through the process's unique
    // millisecond source.
    static QString makeId(const QString& vendorId, const QString& terminalKey, const QDateTime& now);

    // The change-set form: the fields in order without the row ids, "lines" last in ascending
    // sortOrder.
    OrderedJson toJson() const;
    static JournalEntry fromJson(const QJsonObject& json, const QDateTime& now);
};

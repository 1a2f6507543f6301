/*
 * Keeps journal entries and their lines: totals, text search, changed copies, ids and the JSON
 * form. Two field tables drive both directions of the JSON, so what is written and what is read
 * back go by the same names. An entry's lines are not in its table; toJson and fromJson carry them
 * separately, each line through the line table. Before a save, linesForSaving puts the entry's ids
 * and the list positions on copies of the lines, and makeLineId can turn such a position into a
 * line id.
 */
#include "models/journal_entry.h"

#include <QJsonArray>
#include <algorithm>

#include "models/record_ids.h"
#include "models/record_json.h"
#include "models/record_update.h"
#include "utils/unique_time.h"

namespace {
using recordjson::field;

// Writing and reading both use this table, so a member added to the struct stays out of the JSON
// until it is listed here.
const auto kLineFields = std::tuple{
    field("lineId", &JournalEntryLine::lineId),
    field("entryId", &JournalEntryLine::entryId),
    field("vendorId", &JournalEntryLine::vendorId),
    field("accountId", &JournalEntryLine::accountId),
    field("accountName", &JournalEntryLine::accountName),
    field("debitAmount", &JournalEntryLine::debitAmount),
    field("creditAmount", &JournalEntryLine::creditAmount),
    field("description", &JournalEntryLine::description),
    field("sortOrder", &JournalEntryLine::sortOrder),
    field("createdAt", &JournalEntryLine::createdAt),
};

// Neither lines nor standsFor is listed: toJson adds the lines itself, and standsFor does not
// travel, so an entry read back has 1.
const auto kEntryFields = std::tuple{
    field("entryId", &JournalEntry::entryId),
    field("vendorId", &JournalEntry::vendorId),
    field("entryDate", &JournalEntry::entryDate),
    field("narration", &JournalEntry::narration),
    field("referenceType", &JournalEntry::referenceType),
    field("referenceId", &JournalEntry::referenceId),
    field("isPosted", &JournalEntry::isPosted),
    field("createdAt", &JournalEntry::createdAt),
    field("createdBy", &JournalEntry::createdBy),
    field("lastModifiedAt", &JournalEntry::lastModifiedAt),
    field("lastModifiedBy", &JournalEntry::lastModifiedBy),
    field("isSynced", &JournalEntry::isSynced),
    field("isDeleted", &JournalEntry::isDeleted),
};
} // namespace

JournalEntryLine JournalEntryLine::copyWith(const QString& newEntryId, const QString& newVendorId,
                                            std::optional<qint64> newSortOrder) const {
    JournalEntryLine copy = *this;
    copy.entryId = newEntryId;
    copy.vendorId = newVendorId;
    // The argument is optional because 0 is a real position, the first, and must differ from "not
    // given".
    if (newSortOrder) copy.sortOrder = *newSortOrder;
    return copy;
}

QString JournalEntryLine::makeLineId(const QString& entryId, qint64 sortOrder) {
    return entryId + QStringLiteral("-L") + QString::number(sortOrder);
}

OrderedJson JournalEntryLine::toJson() const { return recordjson::writeFields(*this, kLineFields); }

JournalEntryLine JournalEntryLine::fromJson(const QJsonObject& json, const QDateTime& now) {
    JournalEntryLine line(now);
    recordjson::readFields(line, json, kLineFields);
    return line;
}

// The sum is in binary floating point, where 0.1 + 0.2 is not exactly 0.3, so compare it with
// creditTotal within a tolerance, not by ==. An entry without lines gives 0.
double JournalEntry::debitTotal() const {
    double sum = 0;
    for (const JournalEntryLine& l : lines) sum += l.debitAmount;
    return sum;
}

double JournalEntry::creditTotal() const {
    double sum = 0;
    for (const JournalEntryLine& l : lines) sum += l.creditAmount;
    return sum;
}

bool JournalEntry::matches(const QString& loweredQuery) const {
    // Only the stored text is lowered here: the query "Rent" would find nothing, even in "Rent".
    // An empty query matches every entry.
    if (narration.toLower().contains(loweredQuery) || (referenceId && referenceId->toLower().contains(loweredQuery)) ||
        referenceType.toLower().contains(loweredQuery))
        return true;
    return std::any_of(lines.begin(), lines.end(),
                       [&](const JournalEntryLine& l) { return l.accountName.toLower().contains(loweredQuery); });
}

JournalEntry JournalEntry::copyWith(const Changes& changes) const {
    JournalEntry copy = *this;
    // Given lines replace the whole list and keep the entry and vendor ids they came with;
    // linesForSaving is what sets those.
    replaceIfGiven(copy.lines, changes.lines);
    replaceIfGiven(copy.lastModifiedAt, changes.lastModifiedAt);
    replaceIfGiven(copy.lastModifiedBy, changes.lastModifiedBy);
    replaceIfGiven(copy.isSynced, changes.isSynced);
    replaceIfGiven(copy.isDeleted, changes.isDeleted);
    return copy;
}

std::vector<JournalEntryLine> JournalEntry::linesForSaving() const {
    std::vector<JournalEntryLine> saved;
    saved.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The list position wins over the sortOrder a line carried: lines with 5, 2, 9 are saved
        // as 0, 1, 2, in list order. The lineId is copied as it is, empty or not.
        saved.push_back(lines[i].copyWith(entryId, vendorId, qint64(i)));
    }
    return saved;
}

QString JournalEntry::makeId(const QString& vendorId, const QString& terminalKey, const QDateTime& now) {
    // The unique time holds within one process only, so the terminal piece is what keeps apart ids
    // that two terminals make in the same millisecond.
    return vendorId + QStringLiteral("-JE-") + record_ids::terminalPiece(terminalKey) + u'-' +
           QString::number(UniqueMillis::process().next(now));
}

OrderedJson JournalEntry::toJson() const {
    OrderedJson out = recordjson::writeFields(*this, kEntryFields);
    // Pointers are sorted instead of the lines, so the entry itself keeps its list order and no
    // line is copied.
    std::vector<const JournalEntryLine*> ordered;
    for (const JournalEntryLine& line : lines) ordered.push_back(&line);
    // The sort is stable so that lines with equal sortOrder, such as new ones all at the default
    // 0, come out in list order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const JournalEntryLine* a, const JournalEntryLine* b) { return a->sortOrder < b->sortOrder; });
    OrderedJson array = OrderedJson::array();
    for (const JournalEntryLine* line : ordered) array.append(line->toJson());
    out.insert(QStringLiteral("lines"), std::move(array));
    return out;
}

JournalEntry JournalEntry::fromJson(const QJsonObject& json, const QDateTime& now) {
    JournalEntry entry(now);
    recordjson::readFields(entry, json, kEntryFields);
    // A missing "lines", or one that is not an array, gives an entry without lines, and elements
    // that are not objects are skipped silently. Lines keep the order of the array, whatever their
    // sortOrder says.
    for (const QJsonValue& value : json.value(QStringLiteral("lines")).toArray())
        if (value.isObject()) entry.lines.push_back(JournalEntryLine::fromJson(value.toObject(), now));
    return entry;
}

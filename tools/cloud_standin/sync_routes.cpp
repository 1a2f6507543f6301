// The sync family: the directives that wait for a terminal and their acknowledgement, the backup
// store and what is read back from it (restore, status, history, search, single records, chat).
#include <QDebug>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include "standin_routes.h"

namespace standin {

namespace {

// The business key of a change-set record: the key member of its category.
QString recordKey(const QString& category, const QJsonObject& record) {
    // Built once, on the first call. Several categories share a member name, such as returnId for
    // both kinds of return and accountId for bankAccounts and accounts, so a key identifies a
    // record only together with its category. That is why the backup and entity routes hand both
    // to syncStoreKey.
    static const QHash<QString, QString> kKeys{
        {QStringLiteral("products"), QStringLiteral("productId")},
        {QStringLiteral("batches"), QStringLiteral("batchId")},
        {QStringLiteral("invoices"), QStringLiteral("invoiceId")},
        {QStringLiteral("customers"), QStringLiteral("customerId")},
        {QStringLiteral("suppliers"), QStringLiteral("supplierId")},
        {QStringLiteral("transactions"), QStringLiteral("transactionId")},
        {QStringLiteral("salesReturns"), QStringLiteral("returnId")},
        {QStringLiteral("purchaseReturns"), QStringLiteral("returnId")},
        {QStringLiteral("challans"), QStringLiteral("challanId")},
        {QStringLiteral("payments"), QStringLiteral("paymentId")},
        {QStringLiteral("bankAccounts"), QStringLiteral("accountId")},
        {QStringLiteral("damages"), QStringLiteral("damageId")},
        {QStringLiteral("users"), QStringLiteral("userId")},
        {QStringLiteral("vendors"), QStringLiteral("vendorId")},
        {QStringLiteral("attendance"), QStringLiteral("recordId")},
        {QStringLiteral("staff"), QStringLiteral("staffId")},
        {QStringLiteral("salaryStructures"), QStringLiteral("structureId")},
        {QStringLiteral("payrollRuns"), QStringLiteral("runId")},
        {QStringLiteral("paySlips"), QStringLiteral("slipId")},
        {QStringLiteral("staffLeaves"), QStringLiteral("leaveId")},
        {QStringLiteral("staffLeaveBalances"), QStringLiteral("balanceId")},
        {QStringLiteral("salaryAdvances"), QStringLiteral("advanceId")},
        {QStringLiteral("accounts"), QStringLiteral("accountId")},
        {QStringLiteral("journalEntries"), QStringLiteral("entryId")},
        {QStringLiteral("expenses"), QStringLiteral("expenseId")},
        {QStringLiteral("chatMessages"), QStringLiteral("messageId")},
        {QStringLiteral("vendorCategories"), QStringLiteral("remoteId")},
        {QStringLiteral("vendorSubcategories"), QStringLiteral("remoteId")},
        {QStringLiteral("vendorProductTypes"), QStringLiteral("remoteId")},
    };
    // A status change has no id of its own, so two members are joined: invoice INV-1 changed at
    // 2024-01-15T10:00:00.000Z gets the key INV-1@2024-01-15T10:00:00.000Z. Two changes of one
    // invoice with the same changedAt text share a key.
    if (category == QLatin1String("statusHistory"))
        return record.value(QStringLiteral("invoiceId")).toString() + u'@' +
               record.value(QStringLiteral("changedAt")).toString();
    // A category missing from the table falls back to the member id, so a new category needs an
    // entry here only when its key is named differently.
    const QJsonValue key = record.value(kKeys.value(category, QStringLiteral("id")));
    // Numeric keys are written in fixed notation without decimals, so 12345678 becomes "12345678"
    // and not an exponent form that would never match the id in a request path. A missing or null
    // key comes out as "0".
    return key.isString() ? key.toString() : QString::number(key.toDouble(), 'f', 0);
}

// The records that arrived after `since` (all when it is not a date-time), by category.
QJsonObject arrivedSince(const State& st, const QString& vendorId, const QString& since) {
    // Text that cannot be parsed, the empty text of an absent parameter included, gives an invalid
    // date-time, which switches the time filter below off.
    const QDateTime from = QDateTime::fromString(since, Qt::ISODateWithMs);
    QJsonObject data;
    for (const auto& r : st.syncStore) {
        // A record that arrived in the very millisecond of the cursor is sent again rather than never:
        // the cursor is the time of an earlier answer, and a record can land in that same millisecond.
        if (r.vendorId != vendorId || (from.isValid() && r.arrivedAt < from)) continue;
        // QJsonObject::value returns a copy, so the grown array has to be put back with insert or
        // the appended record would be lost.
        QJsonArray list = data.value(r.category).toArray();
        list.append(r.record);
        data.insert(r.category, list);
    }
    // A category without a matching record has no member at all, not an empty list. The status
    // route relies on this when it tests data.isEmpty().
    return data;
}

// Gives the shop of the signed-in account, or nullopt when nobody is signed in, which the callers
// turn into a 401. Reading the shop from the account rather than from the request is what keeps
// each shop to its own records in the routes below.
std::optional<QString> vendorOf(Exchange& x) {
    const auto user = x.signedIn();
    if (!user) return std::nullopt;
    return x.st.users.value(*user).vendorId;
}

} // namespace

// Tries the routes one after another, and the first whose method and path match gives the answer.
// An empty optional means that no route here matched, which is different from a 404: that is an
// answer of its own, as for an unknown record.
std::optional<Answer> syncRoutes(Exchange& x) {
    if (!x.underSync) return std::nullopt;
    State& st = x.st;
    const QString terminalId = QUrlQuery(x.request.url()).queryItemValue(QStringLiteral("terminalId"));

    if (x.method == "GET" && x.tail == QStringLiteral("directives")) {
        // Sign-in is checked before the parameters, so a request that fails both gets the 401.
        if (!x.signedIn()) return Answer::message(401, QStringLiteral("Unauthorized"));
        if (terminalId.isEmpty()) return Answer::message(400, QStringLiteral("terminalId is required"));
        QJsonArray notifications;
        for (const auto& entry : st.directives) {
            // Acknowledgement is kept per terminal: once terminal A has confirmed a directive it
            // disappears for A, while terminal B goes on receiving it. Fetching alone changes
            // nothing, so an unconfirmed directive comes back on every poll.
            if (entry.acknowledgedBy.contains(terminalId)) continue;
            // An idValue that is set replaces the numeric id and goes out exactly as it is,
            // whatever its JSON type. Undefined is the mark for "not set", so a JSON null counts
            // as set.
            QJsonObject n{{QStringLiteral("id"), entry.directive.idValue.isUndefined() ? QJsonValue(entry.directive.id)
                                                                                       : entry.directive.idValue},
                          {QStringLiteral("body"), entry.directive.body}};
            // Without withTitle the member is left out altogether instead of being sent empty.
            if (entry.directive.withTitle) n.insert(QStringLiteral("title"), entry.directive.title);
            notifications.append(n);
        }
        return Answer::json(200, QJsonObject{{QStringLiteral("notifications"), notifications}});
    }
    if (x.method == "POST" && x.tail == QStringLiteral("directives/ack")) {
        if (!x.signedIn()) return Answer::message(401, QStringLiteral("Unauthorized"));
        // The ids come as a bare JSON array, so the check looks at x.document and not at x.body,
        // which the other routes read as an object.
        if (terminalId.isEmpty() || !x.document.isArray())
            return Answer::message(400, QStringLiteral("terminalId and a list of ids are required"));
        for (const auto& id : x.document.array()) {
            // Every received id is recorded as it came, even one that matches no directive or has
            // an unexpected type.
            st.acknowledged.append(id);
            // Only a JSON number can confirm a directive, and only one that has no idValue: 7
            // confirms the directive with id 7, the text "7" does not. A directive sent with an
            // idValue therefore stays in the answers of the directives route. The loop needs a
            // reference, since a copy would drop the confirmation.
            for (auto& entry : st.directives)
                if (entry.directive.idValue.isUndefined() && id.isDouble() &&
                    qint64(id.toDouble()) == entry.directive.id)
                    entry.acknowledgedBy.insert(terminalId);
        }
        return Answer::message(200, QStringLiteral("Acknowledged"));
    }
    if (x.method == "POST" && x.tail == QStringLiteral("backup")) {
        const auto vendorId = vendorOf(x);
        if (!vendorId) return Answer::message(401, QStringLiteral("Unauthorized"));
        // A body without vendorId reads as empty text and is refused like a foreign one. This
        // happens before the first record is stored, so a mismatch leaves the store untouched.
        if (x.body.value(QStringLiteral("vendorId")).toString() != *vendorId)
            return Answer::message(403, QStringLiteral("Vendor mismatch"));
        const QJsonObject data = x.body.value(QStringLiteral("data")).toObject();
        QJsonArray rejected;
        int kept = 0;
        for (auto c = data.begin(); c != data.end(); ++c) {
            // A category whose value is not an array turns into an empty one and is passed over
            // without an error.
            for (const QJsonValue& item : c.value().toArray()) {
                const QJsonObject record = item.toObject();
                const QString key = recordKey(c.key(), record);
                // The reject list is looked up by category and business key. A refused record is
                // skipped before the insert, so a copy kept from an earlier backup remains as it
                // was, and the rest of the change set is still stored.
                if (st.rejectOnBackup.value(c.key()).contains(key)) {
                    // The member uuid carries the key built by recordKey, so for statusHistory it
                    // is the joined form with the @ sign.
                    rejected.append(QJsonObject{{QStringLiteral("entity"), c.key()}, {QStringLiteral("uuid"), key}});
                    continue;
                }
                // A record sent again under the same shop, category and key replaces the earlier
                // one and gets a new arrival time, so restores with an older cursor deliver it
                // once more. All records of one request share x.now.
                st.syncStore.insert(syncStoreKey(*vendorId, c.key(), key), {*vendorId, c.key(), key, record, x.now});
                // This counts writes, not distinct records: the same key twice in one change set
                // adds two.
                ++kept;
            }
        }
        qInfo().noquote() << QStringLiteral("cloud_standin: POST backup vendor %1: %2 kept, %3 rejected")
                                 .arg(*vendorId)
                                 .arg(kept)
                                 .arg(rejected.size());
        // A backup with refused records still answers 200 and success, so the sender learns of
        // them only through the rejected list, which is present just when it has entries.
        QJsonObject answer{{QStringLiteral("success"), true}};
        if (!rejected.isEmpty()) answer.insert(QStringLiteral("rejected"), rejected);
        return Answer::json(200, answer);
    }
    if (x.method == "GET" && (x.tail == QStringLiteral("restore") || x.tail == QStringLiteral("status"))) {
        const auto vendorId = vendorOf(x);
        if (!vendorId) return Answer::message(401, QStringLiteral("Unauthorized"));
        // Full decoding matters for a cursor with a zone offset: the default form would leave
        // %2B05:30 encoded, the text would not parse, and the whole store would be sent.
        const QString since =
            QUrlQuery(x.request.url()).queryItemValue(QStringLiteral("lastSyncTime"), QUrl::FullyDecoded);
        // Both routes use the same selection, so a status of SUCCESS means that a restore with the
        // same cursor finds at least one record, unless the store changes in between.
        const QJsonObject data = arrivedSince(st, *vendorId, since);
        qInfo().noquote() << QStringLiteral("cloud_standin: GET %1 vendor %2 since %3: %4 categories")
                                 .arg(x.tail, *vendorId, since)
                                 .arg(data.size());
        if (x.tail == QStringLiteral("status"))
            return Answer::json(200,
                                QJsonObject{{QStringLiteral("status"), data.isEmpty() ? QStringLiteral("NO_UPDATES")
                                                                                      : QStringLiteral("SUCCESS")}});
        return Answer::json(200, QJsonObject{{QStringLiteral("data"), data}});
    }
    if (x.method == "GET" && x.encodedTail.startsWith(QStringLiteral("entities/"))) {
        const auto vendorId = vendorOf(x);
        if (!vendorId) return Answer::message(401, QStringLiteral("Unauthorized"));
        // The 9 is the length of "entities/". The path is split while still encoded and each part
        // is decoded afterwards, so a slash inside an id survives: entities/invoices/INV%2F7 gives
        // the category invoices and the id INV/7. Decoding first would yield three parts and a
        // 404.
        const QStringList parts = x.encodedTail.mid(9).split(u'/');
        if (parts.size() != 2) return Answer::message(404, QStringLiteral("Not found"));
        const QString category = QUrl::fromPercentEncoding(parts[0].toUtf8());
        const QString id = QUrl::fromPercentEncoding(parts[1].toUtf8());
        // The id must have the form recordKey produced at backup time, since it is part of the
        // lookup key.
        const auto it = st.syncStore.constFind(syncStoreKey(*vendorId, category, id));
        if (it == st.syncStore.constEnd()) return Answer::message(404, QStringLiteral("Not found"));
        return Answer::json(200, it->record);
    }
    if (x.method == "GET" && x.tail == QStringLiteral("historical")) {
        const auto vendorId = vendorOf(x);
        if (!vendorId) return Answer::message(401, QStringLiteral("Unauthorized"));
        const QUrlQuery query(x.request.url());
        QJsonObject answer;
        // The parameter entities may be repeated, once for each wanted category. Unlike restore
        // there is no time filter, and a category without records is answered with an empty list.
        for (const QString& category : query.allQueryItemValues(QStringLiteral("entities"), QUrl::FullyDecoded)) {
            QJsonArray list;
            for (const auto& r : st.syncStore)
                if (r.vendorId == *vendorId && r.category == category) list.append(r.record);
            answer.insert(category, list);
        }
        return Answer::json(200, answer);
    }
    if (x.method == "GET" && x.tail == QStringLiteral("search/invoices")) {
        const auto vendorId = vendorOf(x);
        if (!vendorId) return Answer::message(401, QStringLiteral("Unauthorized"));
        const QString text =
            QUrlQuery(x.request.url()).queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded).trimmed();
        QJsonArray found;
        for (const auto& r : st.syncStore) {
            // An empty search has to be excluded explicitly, because contains() is true for empty
            // text and would return every invoice of the shop.
            if (r.vendorId != *vendorId || r.category != QLatin1String("invoices") || text.isEmpty()) continue;
            // One matching field is enough, and the break keeps an invoice that matches in two
            // fields from being listed twice. A field stored as a number reads as empty text here
            // and so never matches.
            for (const char* field : {"invoiceId", "invoiceNumber", "customerName"})
                if (r.record.value(QLatin1String(field)).toString().contains(text, Qt::CaseInsensitive)) {
                    found.append(r.record);
                    break;
                }
        }
        return Answer::bytes(200, QJsonDocument(found).toJson(QJsonDocument::Compact));
    }
    if (x.method == "GET" && x.tail == QStringLiteral("chat/poll")) {
        const auto vendorId = vendorOf(x);
        if (!vendorId) return Answer::message(401, QStringLiteral("Unauthorized"));
        const QString since = QUrlQuery(x.request.url()).queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
        // The selection collects all categories although only chatMessages is used. When there are
        // none, toArray() below turns the missing member into an empty list.
        const QJsonObject data = arrivedSince(st, *vendorId, since);
        // A client can send serverTime back as its next since. Because arrivedSince includes the
        // boundary, a message landing in that same millisecond is delivered, at the price of
        // possibly repeating one.
        return Answer::json(
            200, QJsonObject{{QStringLiteral("messages"), data.value(QStringLiteral("chatMessages")).toArray()},
                             {QStringLiteral("serverTime"), x.now.toUTC().toString(Qt::ISODateWithMs)}});
    }
    return std::nullopt;
}

} // namespace standin

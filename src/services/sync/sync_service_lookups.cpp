// Single requests to the cloud: history older than the terminal keeps, invoices it does not hold,
// the chat's relay, and the pushes of one bank account or one user.
#include <QDebug>
#include <QJsonArray>
#include <QUrl>

#include "database/app_database.h"
#include "database/daos/user_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/core/database.h"
#include "database/daos/sync_marks.h"
#include "database/mappers/bank_account_mapper.h"
#include "database/mappers/user_mapper.h"
#include "services/cloud/cloud_http_client.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/sync/sync_service.h"
#include "utils/app_exception.h"

namespace {

QString isoUtc(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A list of objects, or a failure naming what came instead.
QList<QJsonObject> objectsOf(const QJsonValue& value, const QString& what) {
    // An empty list passes and yields no records. Anything that is not a list throws, and so does
    // a single element that is not an object: one bad element fails the whole answer instead of
    // being dropped quietly. Callers must therefore sit inside a try.
    if (!value.isArray()) throw AppException(what + QStringLiteral(" is not a list"));
    QList<QJsonObject> records;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isObject()) throw AppException(what + QStringLiteral(" holds an element that is not an object"));
        records.append(item.toObject());
    }
    return records;
}

// The pushed version is the one the cloud now holds: an edit made while the push was on its way
// keeps its row unsynced, for the next backup to carry.
void markPushedSynced(AppDatabase& db, const QString& table, const QString& keyColumn, const QString& key,
                      const QDateTime& pushedVersion) {
    sync_marks::markUploaded(db.connection(), table, keyColumn, key, QStringLiteral("last_modified_at"),
                             qint64(pushedVersion.toMSecsSinceEpoch()));
}

} // namespace

// An empty map and nullopt differ: the map means the cloud answered with no categories, while
// nullopt covers a missing token, a status other than 200, a malformed body and a failed request.
// The categories are collected in a local map, so when one of them is malformed the ones already
// read are discarded with it.
std::optional<std::map<QString, std::vector<QJsonObject>>>
SyncService::fetchHistoricalData(const QDateTime& start, const QDateTime& end, const QStringList& entities) {
    const std::optional<QString> token = bearerToken();
    if (!token) return std::nullopt;
    try {
        HttpRequest request = HttpRequest::get(QStringLiteral("historical"));
        request.query = {{QStringLiteral("startDate"), isoUtc(start)}, {QStringLiteral("endDate"), isoUtc(end)}};
        // The parameter is repeated once per entity: invoices and users give
        // entities=invoices&entities=users. With an empty list no such parameter is sent.
        for (const QString& entity : entities) request.query.append({QStringLiteral("entities"), entity});
        request.setBearer(*token);
        const HttpResponse response = requireClient().send(std::move(request));
        if (response.statusCode != 200) return std::nullopt;
        if (!response.body.isObject()) throw AppException(QStringLiteral("the answer is not an object"));
        std::map<QString, std::vector<QJsonObject>> result;
        const QJsonObject body = response.body.toObject();
        // The keys of the answer decide the categories. They are not compared with the entities
        // asked for, so the result may lack a requested one or hold others.
        for (auto it = body.begin(); it != body.end(); ++it) {
            const QList<QJsonObject> records = objectsOf(it.value(), QStringLiteral("category ") + it.key());
            result[it.key()] = std::vector<QJsonObject>(records.begin(), records.end());
        }
        return result;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SyncService: Error fetching historical data: ") + describe(e);
        return std::nullopt;
    }
}

// An empty list means the cloud found nothing, nullopt that the search gave no usable answer. A
// status other than 200 returns without a log line; exceptions are logged.
std::optional<QList<Invoice>> SyncService::searchRemoteInvoices(const QString& query) {
    const std::optional<QString> token = bearerToken();
    if (!token) return std::nullopt;
    try {
        HttpRequest request = HttpRequest::get(QStringLiteral("search/invoices"));
        request.query = {{QStringLiteral("query"), query}};
        request.setBearer(*token);
        const HttpResponse response = requireClient().send(std::move(request));
        if (response.statusCode != 200) return std::nullopt;
        QList<Invoice> invoices;
        // The whole answer is checked by objectsOf before the first record is decoded. If the
        // decoder throws on a later record, the invoices already decoded are lost too, and the
        // caller gets nullopt, not a partial list.
        for (const QJsonObject& record : objectsOf(response.body, QStringLiteral("the answer")))
            invoices.append(ChangeSetDecoders::jsonToInvoice(record, [this] { return now(); }));
        return invoices;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SyncService: Error searching remote invoices: ") + describe(e);
        return std::nullopt;
    }
}

// Unlike searchRemoteInvoices, this hands back the cloud's JSON object as it came, so decoding is
// left to the caller.
std::optional<QJsonObject> SyncService::fetchRemoteInvoice(const QString& invoiceId) {
    return fetchRemoteEntity(QStringLiteral("invoices"), invoiceId);
}

// A nullopt here does not tell a record the cloud lacks from a missing token or a lost connection;
// a caller must not take it as proof that the record does not exist.
std::optional<QJsonObject> SyncService::fetchRemoteEntity(const QString& category, const QString& id) {
    const std::optional<QString> token = bearerToken();
    if (!token) return std::nullopt;
    try {
        // The id is one segment whatever it holds: "a/b" must not name another path.
        HttpRequest request =
            HttpRequest::get(QStringLiteral("entities/") + QString::fromUtf8(QUrl::toPercentEncoding(category)) + u'/' +
                             QString::fromUtf8(QUrl::toPercentEncoding(id)));
        // The path is already percent-encoded at this point: the id "a/b" has become a%2Fb.
        // Encoding it a second time would give a%252Fb, which names a different id.
        request.pathEncoded = true;
        request.setBearer(*token);
        const HttpResponse response = requireClient().send(std::move(request));
        if (response.statusCode != 200 || !response.body.isObject()) return std::nullopt;
        return response.body.toObject();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SyncService: Error fetching remote entity ") + category + u'/' + id +
                                  QStringLiteral(": ") + describe(e);
        return std::nullopt;
    }
}

// The message is wrapped as a change set with one category holding one element, in the same
// envelope and to the same endpoint as pushSingleRecord. False covers an ineligible session, a
// missing token, a refusing status and an exception alike.
bool SyncService::cloudUploadChatMessage(const OrderedJson& message) {
    // The chat calls and the single pushes are gated by eligibility as well as by the token. The
    // historical, search and entity reads above ask for the token alone.
    if (!isCloudSyncEligible()) return false;
    const std::optional<QString> token = bearerToken();
    if (!token) return false;
    try {
        OrderedJson data = OrderedJson::object();
        OrderedJson list = OrderedJson::array();
        list.append(message);
        data.insert(QStringLiteral("chatMessages"), list);
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("vendorId"), m_dependencies.session().vendorId);
        body.insert(QStringLiteral("data"), data);
        HttpRequest request = HttpRequest::post(QStringLiteral("backup"), std::move(body));
        request.setBearer(*token);
        const int status = requireClient().send(std::move(request)).statusCode;
        // Three statuses count as accepted, and the body is not read, so an empty 204 is as good
        // as a 200.
        return status == 200 || status == 202 || status == 204;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SyncService: chat cloud upload failed: ") + describe(e);
        return false;
    }
}

// Every failure returns a default ChatPoll, the same as a poll without news, so the caller cannot
// tell them apart. The since mark is passed on exactly as given, without parsing or conversion.
CloudLookups::ChatPoll SyncService::cloudPollChat(const QString& since) {
    if (!isCloudSyncEligible()) return {};
    const std::optional<QString> token = bearerToken();
    if (!token) return {};
    try {
        HttpRequest request = HttpRequest::get(QStringLiteral("chat/poll"));
        request.query = {{QStringLiteral("since"), since}};
        request.setBearer(*token);
        const HttpResponse response = requireClient().send(std::move(request));
        if (response.statusCode != 200) return {};
        if (!response.body.isObject()) throw AppException(QStringLiteral("the answer is not an object"));
        const QJsonObject body = response.body.toObject();
        ChatPoll poll;
        const QJsonValue messages = body.value(QStringLiteral("messages"));
        // A missing or null messages field means no messages. Any other value has to be a list of
        // objects, or objectsOf throws and the poll comes back empty.
        if (!messages.isUndefined() && !messages.isNull())
            poll.messages = objectsOf(messages, QStringLiteral("messages"));
        const QJsonValue serverTime = body.value(QStringLiteral("serverTime"));
        // A serverTime that is not a string leaves the field at its default, and the messages are
        // still delivered.
        if (serverTime.isString()) poll.serverTime = serverTime.toString();
        return poll;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SyncService: chat cloud poll failed: ") + describe(e);
        return {};
    }
}

// The token must hold a value, since it is dereferenced without a test; both push methods below
// return early when there is none. An exception from the client passes through to them, which
// skips their marking step and leaves the row's sync mark untouched.
void SyncService::pushSingleRecord(const QString& category, const OrderedJson& record,
                                   const std::optional<QString>& token) {
    OrderedJson list = OrderedJson::array();
    list.append(record);
    OrderedJson data = OrderedJson::object();
    data.insert(category, list);
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("vendorId"), m_dependencies.session().vendorId);
    body.insert(QStringLiteral("data"), data);
    HttpRequest request = HttpRequest::post(QStringLiteral("backup"), std::move(body));
    request.setBearer(*token);
    requireClient().send(std::move(request));
}

void SyncService::syncBankAccountToCloud(const QString& accountId) {
    if (!isCloudSyncEligible()) return;
    const QString tag = QStringLiteral("[BANK ACCOUNT SYNC] [CLOUD SYNC_DB] ");
    qDebug().noquote() << tag + QStringLiteral("Pushing bank account ") + accountId + QStringLiteral(" to sync_db...");
    // The shared pointer is held until the method returns, so the database stays alive while the
    // request is on its way.
    const std::shared_ptr<AppDatabase> db = m_dependencies.database();
    const auto row = db->vendorDao().getBankAccountById(accountId);
    if (!row) {
        qDebug().noquote() << tag + QStringLiteral("✗ Bank account ") + accountId +
                                  QStringLiteral(" not found in local DB — nothing to push");
        return;
    }
    const std::optional<QString> token = bearerToken();
    if (!token) {
        qDebug().noquote() << tag + QStringLiteral("✗ No auth token — bank account not pushed to sync_db");
        return;
    }
    try {
        // This one copy of the row supplies both the JSON that is sent and the version marked
        // afterwards, so the two belong together.
        const BankAccount account = BankAccountRowMapper::toModel(*row);
        pushSingleRecord(QStringLiteral("bankAccounts"), ChangeSetEncoders::bankAccountToJson(account), token);
        // Say the row was read at version 1000 and edited to 1500 during the send. The value
        // passed is 1000, from the copy; reading the row again here would pass 1500 and claim an
        // edit that was not sent.
        markPushedSynced(*db, QStringLiteral("bank_accounts"), QStringLiteral("account_id"), accountId,
                         account.lastModifiedAt);
        qDebug().noquote() << tag + QStringLiteral("✓ Bank account ") + accountId +
                                  QStringLiteral(" pushed to sync_db successfully (isSynced=true)");
    } catch (const std::exception& e) {
        qDebug().noquote() << tag + QStringLiteral("✗ Failed to push bank account ") + accountId +
                                  QStringLiteral(" to sync_db: ") + describe(e);
    }
}

// Takes the same steps as syncBankAccountToCloud but reports failure differently: an exception
// during the push is logged and then rethrown, so callers must be ready to catch it. An ineligible
// session, a missing row and a missing token still return normally.
void SyncService::syncUserToCloud(const QString& userId) {
    if (!isCloudSyncEligible()) return;
    const QString tag = QStringLiteral("[USER SYNC] [CLOUD SYNC_DB] ");
    qDebug().noquote() << tag + QStringLiteral("Pushing user ") + userId + QStringLiteral(" to sync_db...");
    const std::shared_ptr<AppDatabase> db = m_dependencies.database();
    const auto row = db->userDao().getUserById(userId);
    if (!row) {
        qDebug().noquote() << tag + QStringLiteral("✗ User ") + userId +
                                  QStringLiteral(" not found in local DB — nothing to push");
        return;
    }
    const std::optional<QString> token = bearerToken();
    if (!token) {
        qDebug().noquote() << tag + QStringLiteral("✗ No auth token — user not pushed to sync_db");
        return;
    }
    try {
        const User user = UserRowMapper::toModel(*row);
        pushSingleRecord(QStringLiteral("users"), ChangeSetEncoders::userToJson(user), token);
        markPushedSynced(*db, QStringLiteral("users"), QStringLiteral("user_id"), userId, user.lastModifiedAt);
        qDebug().noquote() << tag + QStringLiteral("✓ User ") + userId +
                                  QStringLiteral(" pushed to sync_db successfully (isSynced=true)");
    } catch (const std::exception& e) {
        qDebug().noquote() << tag + QStringLiteral("✗ Failed: ") + describe(e);
        throw;
    }
}

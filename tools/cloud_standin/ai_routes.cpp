// The AI family: the configuration a scanner asks for (the service key sealed for the caller's
// shop), the usage count, and the model service itself, which answers each kind of scan with the
// reading of its sample photo. The key is never printed.
#include <QDebug>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include "services/ai/ai_key_cipher.h"
#include "standin_routes.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"

namespace standin {

namespace {

using Kind = CloudStandinServer::AiScanKind;

// The model's name is what stands between prefix and suffix: "/v1beta/models/abc:generateContent"
// names the model "abc".
const QString kModelPrefix = QStringLiteral("/v1beta/models/");
const QString kModelSuffix = QStringLiteral(":generateContent");

// Used for the log line alone. The switch has no default, so a compiler that warns about unhandled
// enumerators can point here when a kind is added.
QString kindName(Kind kind) {
    switch (kind) {
    case Kind::SaleList: return QStringLiteral("sale-list");
    case Kind::ProductLabel: return QStringLiteral("product-label");
    case Kind::PurchaseBill: return QStringLiteral("purchase-bill");
    }
    return QString();
}

// Which scanner asked, by the first words of its prompt.
std::optional<Kind> kindOf(const QString& prompt) {
    // The sentences must match the scanners' prompts letter for letter, case included. They are
    // found anywhere in the joined text, and a prompt that holds none of them ends as a 400 in
    // aiModelRoutes.
    if (prompt.contains(QStringLiteral("You are a retail inventory assistant."))) return Kind::SaleList;
    if (prompt.contains(QStringLiteral("You are a retail product scanner."))) return Kind::ProductLabel;
    if (prompt.contains(QStringLiteral("You are a retail procurement assistant."))) return Kind::PurchaseBill;
    return std::nullopt;
}

// The status goes out both as the HTTP status and as error.code, so a caller reading either one
// sees the same number.
Answer modelError(int status, const QString& message) {
    // The service's own shape, and the message on top, where the stand-in's refusal line reads it.
    return Answer::json(status, QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), status},
                                                                                  {QStringLiteral("message"), message}}},
                                            {QStringLiteral("message"), message}});
}

// An id with no user yields the vendorId of a default-built user; the lookup adds no entry to the
// table.
QString vendorOf(Exchange& x, const QString& userId) { return x.st.users.value(userId).vendorId; }

} // namespace

// An empty result means the path does not belong to this family. Once the path starts with "ai/"
// there is an answer in every case, and the sign-in check comes first, so an unknown ai/ path
// gives 401 to a stranger and 404 to a signed-in user.
std::optional<Answer> aiRoutes(Exchange& x) {
    if (!x.underSync || !x.tail.startsWith(QStringLiteral("ai/"))) return std::nullopt;
    const auto user = x.signedIn();
    if (!user) return Answer::message(401, QStringLiteral("Unauthorized"));
    const QString vendorId = vendorOf(x, *user);
    if (x.method == "GET" && x.tail == QStringLiteral("ai/config")) {
        QJsonObject body;
        // Without a key the field is left out and the status stays 200, so a caller has to look
        // for encryptedKey rather than rely on the status.
        if (x.st.ai.withKey) {
            // SecurityUtils is built from a store and the signing key. The store is declared first
            // so that it outlives the signer.
            MemorySecureStore unused;
            const SecurityUtils signer(unused, x.options.signingKey);
            // The sealing key is derived from the signing key and the vendor id, so a client needs
            // the same two values to derive it again and open the service key.
            body.insert(QStringLiteral("encryptedKey"), AiKeyCipher::seal(CloudStandinServer::kAiServiceKey.toUtf8(),
                                                                          AiKeyCipher::configKey(signer, vendorId)));
        }
        if (x.st.ai.model) body.insert(QStringLiteral("model"), *x.st.ai.model);
        // Names the shop and the model but not the key. Both values go into one arg call, so a
        // percent sign in the first is not taken for a placeholder by the second.
        qInfo().noquote() << QStringLiteral("cloud_standin: ai config for %1 (model %2)")
                                 .arg(vendorId, x.st.ai.model.value_or(QStringLiteral("not named")));
        return Answer::json(200, body);
    }
    if (x.method == "POST" && x.tail == QStringLiteral("ai/usage")) {
        // The statuses form a queue, one taken from the front by each signed-in request, with 200
        // once it is empty. With 500 and 200 queued, the first use is refused, the second is
        // counted, and so is the third.
        const int status = x.st.ai.usageStatuses.isEmpty() ? 200 : x.st.ai.usageStatuses.takeFirst();
        if (status < 200 || status > 299) return Answer::message(status, QStringLiteral("The use was not counted."));
        // Reached after a refusal has already returned, so a refused use leaves the count alone.
        // The count is kept per shop, shared by its users, and starts from zero: the first counted
        // use answers 1.
        const int count = ++x.st.ai.usage[vendorId];
        qInfo().noquote() << QStringLiteral("cloud_standin: ai usage %1 counted for %2").arg(count).arg(vendorId);
        return Answer::json(200, QJsonObject{{QStringLiteral("count"), count}});
    }
    return Answer::message(404, QStringLiteral("Not found"));
}

// Needs no signed-in user; the service key in the query stands in for that. Path, method, key and
// body are checked in this order, and the reply set for the scan's kind is looked up after all of
// them pass.
std::optional<Answer> aiModelRoutes(Exchange& x) {
    if (!x.path.startsWith(kModelPrefix)) return std::nullopt;
    const QString model = x.path.mid(kModelPrefix.size());
    if (x.method != "POST" || !model.endsWith(kModelSuffix)) return modelError(404, QStringLiteral("Not found"));
    const QString modelName = model.chopped(kModelSuffix.size());
    // Fully decoded, so a key whose characters were percent-encoded in the URL still compares
    // equal.
    const QString key = QUrlQuery(x.request.url()).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
    if (key != CloudStandinServer::kAiServiceKey)
        return modelError(403, QStringLiteral("The request carries no valid service key."));
    const QJsonObject body = QJsonDocument::fromJson(x.request.body()).object();
    // Only the first entry of contents is read. A body that is not JSON, or lacks a level, turns
    // into an empty object or array at each step, so parts ends up empty and the request is
    // refused with 400 below.
    const QJsonArray parts =
        body.value(QStringLiteral("contents")).toArray().first().toObject().value(QStringLiteral("parts")).toArray();
    QString prompt;
    // Counts the characters of the data strings as sent, without decoding them. Only zero or not
    // zero matters.
    qsizetype imageBytes = 0;
    for (const QJsonValue& part : parts) {
        const QJsonObject p = part.toObject();
        if (p.contains(QStringLiteral("text"))) prompt += p.value(QStringLiteral("text")).toString();
        // A part without inlineData adds 0, so text parts need no branch of their own.
        imageBytes += p.value(QStringLiteral("inlineData")).toObject().value(QStringLiteral("data")).toString().size();
    }
    const auto kind = kindOf(prompt);
    if (!kind || imageBytes == 0) return modelError(400, QStringLiteral("The request holds no photo and prompt."));
    // The reply is read, not taken: it answers each scan of its kind until it is changed, unlike
    // the queued usage statuses. A kind with no reply set gets a default AiReply.
    const CloudStandinServer::AiReply reply = x.st.ai.replies.value(int(*kind));
    qInfo().noquote() << QStringLiteral("cloud_standin: ai model %1 answered a %2 scan with status %3")
                             .arg(modelName, kindName(*kind))
                             .arg(reply.status);
    Answer answer;
    if (reply.status < 200 || reply.status > 299) {
        answer = modelError(reply.status, QStringLiteral("The model refused the request."));
    } else {
        // A reply text that is set but empty is sent as it is; the sample reading stands in only
        // when none is set.
        QString text = reply.text.value_or(CloudStandinServer::aiSampleReading(*kind));
        // Wraps the reading in a Markdown code fence, so {"items":[]} arrives with a ```json line
        // above it and a ``` line below, and the caller must strip both before parsing.
        if (reply.fenced) text = QStringLiteral("```json\n") + text + QStringLiteral("\n```");
        // The reading travels as a string inside the JSON answer, so a caller parses twice: the
        // body first, then the text at candidates[0].content.parts[0].text.
        const QJsonObject candidate{
            {QStringLiteral("content"),
             QJsonObject{{QStringLiteral("parts"), QJsonArray{QJsonObject{{QStringLiteral("text"), text}}}},
                         {QStringLiteral("role"), QStringLiteral("model")}}},
            {QStringLiteral("finishReason"), QStringLiteral("STOP")}};
        answer = Answer::json(200, QJsonObject{{QStringLiteral("candidates"), QJsonArray{candidate}}});
    }
    // Set after the branches, because each assigns a whole new answer. The delay thus holds for
    // set refusals and readings alike, while the early 403, 404 and 400 answers go out without it.
    answer.delayMs = reply.delayMs;
    return answer;
}

} // namespace standin

// The adjacent raw literals join into one line of JSON, so the comma between two fields has to sit
// inside one of the pieces.
QString CloudStandinServer::aiSampleReading(AiScanKind kind) {
    switch (kind) {
    case AiScanKind::SaleList:
        // prescription.png: two medicines of the demo catalogue and one the demo shop does not keep.
        return QStringLiteral(
            R"({"items":[)"
            R"({"name":"Paracetamol 500mg","quantity":10,"unit":"tablets","aliases":["PCM 500"]},)"
            R"({"name":"Cetirizine 10mg","quantity":5,"unit":"tablets","aliases":[]},)"
            R"({"name":"Azithromycin 500mg","quantity":3,"unit":"tablets","aliases":["Azithro 500"]}],)"
            R"("confidence":"high","note":"Printed prescription, three medicines"})");
    // One product with its fields at the top level, where the other two kinds carry an items
    // array.
    case AiScanKind::ProductLabel:
        // product_label.jpg: a strip of paracetamol tablets.
        return QStringLiteral(
            R"({"name":"Febrinil 650mg Tablets","brand":"Sunvale Labs","genericName":"Paracetamol",)"
            R"("shortName":"FEBRINIL 650 TAB","hsnCode":"30049099","gstRate":5.0,"unit":"strip",)"
            R"("packSize":15.0,"packSizeUnit":"tablet","sellingPrice":32.5,)"
            R"("description":"Relieves fever and mild to moderate pain.","manufacturer":"Sunvale Labs Pvt Ltd",)"
            R"("composition":"Paracetamol IP 650mg","formulation":"Tablet","strength":"650mg",)"
            R"("storageConditions":"Store below 30°C in a dry place","barcode":"8901234567894",)"
            R"("category":"Medicines","subCategory":"Pain Relief","productType":"Tablets","scheduleType":"OTC",)"
            R"("isPrescriptionRequired":false,"reorderTrigger":20,"reorderQuantity":100,"defaultRefillDays":5,)"
            R"("returnToSupplierBeforeExpiryDays":90})");
    // The two items differ in form, so a reader of this sample meets both: the expiry is
    // "2027-05-31" in one and "31/12/2027" in the other, the aliases are an array and then one
    // comma-separated string, and the second has no manufacturingDate.
    case AiScanKind::PurchaseBill:
        // supplier_bill.jpg: one product the demo catalogue keeps and one it does not.
        return QStringLiteral(
            R"({"supplier":{"name":"Shree Ganesh Pharma Distributors","phone":"9845012345",)"
            R"("email":"orders@sgpharma.test","gstin":"29AAACS1234K1Z2","address":"45 Chickpet Main Road",)"
            R"("city":"Bengaluru","district":"Bengaluru Urban","state":"Karnataka","pincode":"560053"},)"
            R"("items":[)"
            R"({"name":"Pantoprazole 40mg Tablet","quantity":20,"unit":"strip","mrp":52.0,"costPrice":30.0,)"
            R"("gstRate":5.0,"hsnCode":"30049099","batchNo":"PT2405","expiryDate":"2027-05-31",)"
            R"("manufacturingDate":"2025-06-01","category":"Medicines","subCategory":"Antacids",)"
            R"("productType":"Tablets","aliases":["Panto 40"]},)"
            R"({"name":"Ibuprofen 400mg","quantity":10,"unit":"strip","mrp":35.0,"costPrice":21.0,)"
            R"("gstRate":5.0,"hsnCode":"30049099","batchNo":"IB7781","expiryDate":"31/12/2027",)"
            R"("category":"Medicines","subCategory":"Pain Relief","productType":"Tablets",)"
            R"("aliases":"Ibu 400, IBF 400"}]})");
    }
    return QString();
}

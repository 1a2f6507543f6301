// The pincode family: the district and state of a postal code, signed with the application id, the
// caller's clock and the path.
#include <QHttpServerRequest>

#include "standin_routes.h"
#include "utils/secure_storage.h"
#include "utils/security_utils.h"

namespace standin {

namespace {

// Names are compared without regard to case, as HTTP treats them. The first match wins, and a
// missing header gives an empty array.
QByteArray headerOf(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

} // namespace

std::optional<Answer> pincodeRoutes(Exchange& x) {
    if (!x.path.startsWith(kPincodePrefix)) return std::nullopt;
    if (x.method != "GET") return Answer::message(405, QStringLiteral("Method not allowed"));
    const QByteArray appId = headerOf(x.request, "X-App-ID");
    const QByteArray timestamp = headerOf(x.request, "X-Timestamp");
    const QByteArray signature = headerOf(x.request, "X-Signature");
    if (x.options.checkSignatures) {
        MemorySecureStore unused;
        const SecurityUtils signer(unused, x.options.signingKey);
        // The signature covers the three values joined by colons, such as
        // "quarno-shop:1700000000:/pincode/560001". The timestamp goes in exactly as sent, so both
        // sides must sign the same text, not merely the same moment.
        const QByteArray message = appId + ':' + timestamp + ':' + x.path.toUtf8();
        const QString expected = QString::fromLatin1(signer.signingHmac(message).toBase64());
        if (appId != "quarno-shop" || timestamp.isEmpty() ||
            !SecurityUtils::constantTimeEquals(expected, QString::fromLatin1(signature)))
            return Answer::message(401, QStringLiteral("Invalid request signature"));
    }
    // Everything after the prefix is the key: "/pincode/560001" gives "560001", while a trailing
    // slash would stay in the key and end in the 404 below.
    const QString code = x.path.mid(kPincodePrefix.size());
    const auto it = x.st.pincodes.constFind(code);
    if (it == x.st.pincodes.constEnd()) return Answer::message(404, QStringLiteral("Pincode not found"));
    return Answer::json(200, *it);
}

} // namespace standin

// The version family: the version policy and the installer, unsigned downloads.
#include "standin_routes.h"

namespace standin {

std::optional<Answer> versionRoutes(Exchange& x) {
    const State& st = x.st;
    const QByteArray& method = x.method;
    const QString& path = x.path;
    if (path == kPolicyPath && method == "GET") {
        if (st.versionPolicy.isEmpty()) return Answer::message(404, QStringLiteral("Not found"));
        return Answer::json(200, st.versionPolicy);
    }
    if (path == kInstallerPath && method == "GET") {
        if (!st.installer) return Answer::message(404, QStringLiteral("Not found"));
        return Answer::bytes(200, *st.installer, "application/octet-stream");
    }
    // Only the prefix is tested, so a request with any method gets the 404 here. A policy or
    // installer request that is not a GET also comes this far; outside the prefix it ends in
    // nullopt: no answer from this family.
    if (path.startsWith(kDownloadsPrefix)) return Answer::message(404, QStringLiteral("Not found"));
    return std::nullopt;
}

} // namespace standin

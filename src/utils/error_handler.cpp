/*
 * Turns a caught error into one of the fixed texts, first by the kind of HTTP failure and, for a
 * bad response, by its status. The error's own message is never shown.
 */
#include "utils/error_handler.h"

#include "utils/http_failure.h"

QString AppErrorHandler::toUserMessage(const std::exception& error) {
    const auto* failure = dynamic_cast<const HttpFailure*>(&error);
    if (!failure) return kUnexpected;
    switch (failure->kind()) {
    case HttpFailureKind::ConnectionTimeout:
    case HttpFailureKind::SendTimeout:
    case HttpFailureKind::ReceiveTimeout: return kTimeout;
    case HttpFailureKind::BadCertificate: return kUnexpectedNetwork;
    case HttpFailureKind::BadResponse: {
        const auto status = failure->statusCode();
        if (!status) return kClientSide;
        if (*status == 401) return kSessionExpired;
        if (*status == 403) return kForbidden;
        if (*status == 404) return kNotFound;
        // 401, 403 and 404 are already answered, so 503 gives the server text and 422 the
        // client-side one.
        return *status >= 500 ? kServerError : kClientSide;
    }
    case HttpFailureKind::Cancelled: return kCancelled;
    case HttpFailureKind::ConnectionError: return failure->tlsHandshakeFailed() ? kTlsFailed : kNoInternet;
    case HttpFailureKind::Unknown: return kUnexpectedNetwork;
    }
    return kUnexpectedNetwork;
}

QString AppErrorHandler::toUserMessage(const std::exception_ptr& error) {
    // Rethrowing a null exception_ptr is undefined behaviour, so null is answered first.
    if (!error) return kUnexpected;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Caught by reference, so the error keeps its real type and the other overload's cast can
        // still find an HttpFailure.
        return toUserMessage(e);
    } catch (...) {
        return kUnexpected;
    }
}

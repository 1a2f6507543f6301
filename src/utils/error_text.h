#pragma once

#include <QString>
#include <exception>

#include "utils/app_exception.h"

// The text of a caught error: an AppException's message, else what() of the error.
inline QString errorText(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

// The same for an error carried out of a worker; one that is no std::exception reads `unknown`.
inline QString errorText(const std::exception_ptr& error, const QString& unknown = QStringLiteral("unknown error")) {
    if (!error) return unknown;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return unknown;
    }
}

#pragma once

#include <QString>
#include <exception>

// The fixed texts that screens show for failed cloud calls.
class AppErrorHandler {
public:
    static inline const QString kTimeout =
        QStringLiteral("The server took too long to respond. Please check your internet connection.");
    static inline const QString kUnexpectedNetwork = QStringLiteral("An unexpected network error occurred.");
    static inline const QString kSessionExpired = QStringLiteral("Session expired. Please log in again.");
    static inline const QString kForbidden = QStringLiteral("You do not have permission to perform this action.");
    static inline const QString kNotFound = QStringLiteral("The requested resource was not found.");
    static inline const QString kClientSide =
        QStringLiteral("Something went wrong on our end. Please try again later.");
    static inline const QString kServerError = QStringLiteral("Server error. Our engineers are on it.");
    static inline const QString kCancelled = QStringLiteral("The request was cancelled.");
    static inline const QString kTlsFailed = QStringLiteral(
        "Secure connection failed. Your connection may be intercepted. Switch to a trusted network and try again. "
        "If the problem persists, please update the app.");
    static inline const QString kNoInternet =
        QStringLiteral("No internet connection detected. Please check your Wi-Fi or mobile data.");
    static inline const QString kUnexpected = QStringLiteral("An unexpected error occurred. Please try again.");

    // An HttpFailure by its kind and status; any other error gives kUnexpected.
    static QString toUserMessage(const std::exception& error);
    // The same for a caught exception of any type (a non-standard one gives kUnexpected).
    static QString toUserMessage(const std::exception_ptr& error);
};

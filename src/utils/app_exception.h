/*
 * Carries a failure's text both as a QString and as UTF-8 bytes, so what() can hand out a pointer
 * that lasts as long as the exception. The derived types add no data; they let a catch clause tell
 * the failures apart.
 */
#pragma once

#include <QString>
#include <exception>
#include <string>

// Every failure raised inside the system carries a message a shop user can read.
class AppException : public std::exception {
public:
    explicit AppException(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    // Must stay declared before m_utf8, which is initialised from it once the constructor's
    // parameter has been moved from.
    QString m_message;
    std::string m_utf8;
};

class ValidationException : public AppException {
public:
    using AppException::AppException;
};

class InsufficientStockException : public AppException {
public:
    using AppException::AppException;
};

class DuplicateNameException : public AppException {
public:
    using AppException::AppException;
};

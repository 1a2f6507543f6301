#pragma once

#include "utils/app_exception.h"

// A failure reported by the engine, with SQLite's result code and message, and the text of the
// statement that failed (with its "?" marks: bound values never appear, nor does the key statement).
class DatabaseException : public AppException {
public:
    DatabaseException(int code, const QString& message, QString sql = QString())
        : AppException(message), m_code(code), m_sql(std::move(sql)) {}
    // The failing statement's text; empty when there is none to tell (opening, the key statement).
    const QString& sql() const { return m_sql; }
    // The primary result code (SQLITE_CONSTRAINT, SQLITE_NOTADB, ...).
    int code() const { return m_code & 0xFF; }
    int extendedCode() const { return m_code; }

    // The engine's primary codes that callers above the database layer test for (the layers above
    // never see the engine's own header).
    static constexpr int kBusy = 5;
    static constexpr int kReadOnly = 8;
    static constexpr int kCorrupt = 11;
    static constexpr int kConstraint = 19;
    static constexpr int kNotADatabase = 26;

private:
    int m_code;
    QString m_sql;
};

// The shop's file failed its check on opening, or is gone or empty where this terminal had made it.
// Nothing was written into it; it stays as it was found until the user chooses to start afresh.
class DamagedDatabaseException : public DatabaseException {
public:
    using DatabaseException::DatabaseException;
};

// A write refused before any SQL ran because the record does not fit the table.
class InvalidDataException : public AppException {
public:
    using AppException::AppException;
};

// A stored row that cannot be read into its record (NULL in a NOT NULL column, a value out of range).
class RowReadException : public AppException {
public:
    using AppException::AppException;
};

// The database engine's functions the program calls, each forwarding to the engine's own, which is
// loaded on the first call (utils/lazy_library.h): the start does not map the engine and the
// cryptography library it needs, and the first file opened, on a worker, loads them. The engine's
// error texts tell why it could not be loaded, and no file opens then; the other functions are only
// reached through a file or statement, so their fallbacks are never returned.

#pragma GCC visibility push(hidden)
#include <sqlite3.h>
#pragma GCC visibility pop

#include "utils/lazy_library.h"

namespace {

// The static is made on the first call, once even when several threads arrive together, and is
// shared by all the forwarders below. Its failure() text is what the two error-text functions fall
// back to.
LazyLibrary& engine() {
    static LazyLibrary library(QUARNO_SQLCIPHER_SONAME);
    return library;
}

} // namespace

extern "C" {

// The last argument tells the engine who owns the bytes: SQLITE_STATIC, SQLITE_TRANSIENT or a
// destructor to run. It is handed on unchanged, so the caller's choice keeps its meaning.
int sqlite3_bind_blob(sqlite3_stmt* a0, int a1, const void* a2, int n, void (*a4)(void*)) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_bind_blob);
    // SQLITE_MISUSE is not SQLITE_OK, so a caller that checks the result sees a failure rather
    // than a silent success.
    return function ? function(a0, a1, a2, n, a4) : SQLITE_MISUSE;
}

int sqlite3_bind_double(sqlite3_stmt* a0, int a1, double a2) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_bind_double);
    return function ? function(a0, a1, a2) : SQLITE_MISUSE;
}

// Parameter places count from 1, unlike the column places of the sqlite3_column_* functions, which
// count from 0.
int sqlite3_bind_int64(sqlite3_stmt* a0, int a1, sqlite3_int64 a2) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_bind_int64);
    return function ? function(a0, a1, a2) : SQLITE_MISUSE;
}

int sqlite3_bind_null(sqlite3_stmt* a0, int a1) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_bind_null);
    return function ? function(a0, a1) : SQLITE_MISUSE;
}

int sqlite3_bind_parameter_count(sqlite3_stmt* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_bind_parameter_count);
    return function ? function(a0) : 0;
}

// a3 is a length in bytes, not characters; a negative one means the text runs to its terminating
// zero.
int sqlite3_bind_text(sqlite3_stmt* a0, int a1, const char* a2, int a3, void (*a4)(void*)) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_bind_text);
    return function ? function(a0, a1, a2, a3, a4) : SQLITE_MISUSE;
}

int sqlite3_busy_timeout(sqlite3* a0, int ms) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_busy_timeout);
    return function ? function(a0, ms) : SQLITE_MISUSE;
}

int sqlite3_changes(sqlite3* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_changes);
    return function ? function(a0) : 0;
}

// Sets every parameter back to NULL. sqlite3_reset does not do this, so a statement used again
// keeps its old values unless this is called too.
int sqlite3_clear_bindings(sqlite3_stmt* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_clear_bindings);
    return function ? function(a0) : SQLITE_MISUSE;
}

int sqlite3_close_v2(sqlite3* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_close_v2);
    // SQLITE_OK, unlike most fallbacks here: without the engine there is no connection to close,
    // and SQLite itself accepts a null handle as a harmless no-op.
    return function ? function(a0) : SQLITE_OK;
}

int sqlite3_column_bytes(sqlite3_stmt* a0, int iCol) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_column_bytes);
    // Length 0 goes with the null pointer sqlite3_column_text falls back to; together they make an
    // empty view in RowView::utf8().
    return function ? function(a0, iCol) : 0;
}

int sqlite3_column_count(sqlite3_stmt* pStmt) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_column_count);
    return function ? function(pStmt) : 0;
}

double sqlite3_column_double(sqlite3_stmt* a0, int iCol) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_column_double);
    return function ? function(a0, iCol) : 0.0;
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* a0, int iCol) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_column_int64);
    return function ? function(a0, iCol) : 0;
}

const char* sqlite3_column_name(sqlite3_stmt* a0, int N) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_column_name);
    return function ? function(a0, N) : nullptr;
}

const unsigned char* sqlite3_column_text(sqlite3_stmt* a0, int iCol) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_column_text);
    // A null pointer is also the engine's answer for an SQL NULL, so callers have to cope with it
    // in any case.
    return function ? function(a0, iCol) : nullptr;
}

int sqlite3_column_type(sqlite3_stmt* a0, int iCol) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_column_type);
    // SQLITE_NULL rather than 0, because 0 is not one of the engine's type codes.
    return function ? function(a0, iCol) : SQLITE_NULL;
}

// The value belongs to the statement and lasts no longer than its current row; RowView::cell()
// wraps it without copying.
sqlite3_value* sqlite3_column_value(sqlite3_stmt* a0, int iCol) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_column_value);
    return function ? function(a0, iCol) : nullptr;
}

// A scalar function gives xFunc alone, an aggregate gives xStep and xFinal. pApp is the pointer
// sqlite3_user_data hands back inside those callbacks, and xDestroy, when given, is how the engine
// releases it.
int sqlite3_create_function_v2(sqlite3* db, const char* zFunctionName, int nArg, int eTextRep, void* pApp,
                               void (*xFunc)(sqlite3_context*, int, sqlite3_value**),
                               void (*xStep)(sqlite3_context*, int, sqlite3_value**), void (*xFinal)(sqlite3_context*),
                               void (*xDestroy)(void*)) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_create_function_v2);
    return function ? function(db, zFunctionName, nArg, eTextRep, pApp, xFunc, xStep, xFinal, xDestroy) : SQLITE_MISUSE;
}

const char* sqlite3_errmsg(sqlite3* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_errmsg);
    // The handle is not looked at here, so this also answers for the null one a failed load leaves
    // behind.
    return function ? function(a0) : engine().failure();
}

// For a caller that holds only a result code, as after a failed open that gave no handle. When the
// engine did not load, the code is ignored and the loader's reason is given.
const char* sqlite3_errstr(int a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_errstr);
    return function ? function(a0) : engine().failure();
}

// A message stored in errmsg is allocated by the engine, so it must be released with sqlite3_free.
int sqlite3_exec(sqlite3* a0, const char* sql, int (*callback)(void*, int, char**, char**), void* a3, char** errmsg) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_exec);
    return function ? function(a0, sql, callback, a3, errmsg) : SQLITE_MISUSE;
}

int sqlite3_extended_result_codes(sqlite3* a0, int onoff) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_extended_result_codes);
    return function ? function(a0, onoff) : SQLITE_MISUSE;
}

int sqlite3_finalize(sqlite3_stmt* pStmt) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_finalize);
    return function ? function(pStmt) : SQLITE_MISUSE;
}

// Engine memory has to go back to the engine's own allocator, not to free(). Without the engine
// there is none to release, so doing nothing is enough.
void sqlite3_free(void* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_free);
    if (function) function(a0);
}

int sqlite3_get_autocommit(sqlite3* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_get_autocommit);
    // 1 means autocommit is on, that is, no transaction is open, which holds when there is no
    // connection.
    return function ? function(a0) : 1;
}

sqlite3_int64 sqlite3_last_insert_rowid(sqlite3* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_last_insert_rowid);
    return function ? function(a0) : 0;
}

int sqlite3_open_v2(const char* filename, sqlite3** ppDb, int flags, const char* zVfs) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_open_v2);
    // The engine usually stores a handle even when opening fails, so the caller can read its error
    // text and must still close it.
    if (function) return function(filename, ppDb, flags, zVfs);
    // Without the engine no file opens; sqlite3_errstr then tells why.
    *ppDb = nullptr;
    return SQLITE_CANTOPEN;
}

// Compiles the first statement of zSql only; pzTail, when not null, is set to where the rest of
// the text begins.
int sqlite3_prepare_v2(sqlite3* db, const char* zSql, int nByte, sqlite3_stmt** ppStmt, const char** pzTail) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_prepare_v2);
    return function ? function(db, zSql, nByte, ppStmt, pzTail) : SQLITE_MISUSE;
}

// Makes the statement ready to step again while its bound values stay in place.
int sqlite3_reset(sqlite3_stmt* pStmt) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_reset);
    return function ? function(pStmt) : SQLITE_MISUSE;
}

// The sqlite3_result_* functions are called from inside a callback registered with
// sqlite3_create_function_v2. a3 settles who owns the bytes, as in sqlite3_bind_blob.
void sqlite3_result_blob(sqlite3_context* a0, const void* a1, int a2, void (*a3)(void*)) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_result_blob);
    if (function) function(a0, a1, a2, a3);
}

void sqlite3_result_double(sqlite3_context* a0, double a1) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_result_double);
    if (function) function(a0, a1);
}

void sqlite3_result_error(sqlite3_context* a0, const char* a1, int a2) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_result_error);
    if (function) function(a0, a1, a2);
}

void sqlite3_result_int64(sqlite3_context* a0, sqlite3_int64 a1) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_result_int64);
    if (function) function(a0, a1);
}

void sqlite3_result_null(sqlite3_context* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_result_null);
    if (function) function(a0);
}

void sqlite3_result_text(sqlite3_context* a0, const char* a1, int a2, void (*a3)(void*)) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_result_text);
    if (function) function(a0, a1, a2, a3);
}

// The callback is asked while a statement is being compiled, not on each step. A null xAuth takes
// the authorizer away.
int sqlite3_set_authorizer(sqlite3* a0, int (*xAuth)(void*, int, const char*, const char*, const char*, const char*),
                           void* pUserData) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_set_authorizer);
    return function ? function(a0, xAuth, pUserData) : SQLITE_MISUSE;
}

// The text belongs to the statement and is gone once that is finalized.
const char* sqlite3_sql(sqlite3_stmt* pStmt) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_sql);
    return function ? function(pStmt) : nullptr;
}

int sqlite3_step(sqlite3_stmt* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_step);
    // SQLITE_MISUSE is neither SQLITE_ROW nor SQLITE_DONE, so a loop that runs while rows come
    // ends at once.
    return function ? function(a0) : SQLITE_MISUSE;
}

// A null zColumnName asks only whether the table exists.
int sqlite3_table_column_metadata(sqlite3* db, const char* zDbName, const char* zTableName, const char* zColumnName,
                                  char const** pzDataType, char const** pzCollSeq, int* pNotNull, int* pPrimaryKey,
                                  int* pAutoinc) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_table_column_metadata);
    return function
               ? function(db, zDbName, zTableName, zColumnName, pzDataType, pzCollSeq, pNotNull, pPrimaryKey, pAutoinc)
               : SQLITE_MISUSE;
}

// Counts since the connection was opened, where sqlite3_changes tells of the latest statement; the
// difference of two readings covers a run of statements.
int sqlite3_total_changes(sqlite3* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_total_changes);
    return function ? function(a0) : 0;
}

void* sqlite3_update_hook(sqlite3* a0, void (*a1)(void*, int, char const*, char const*, sqlite3_int64), void* a2) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_update_hook);
    // Null is also the normal answer when no earlier hook was set: the engine returns the previous
    // hook's a2.
    return function ? function(a0, a1, a2) : nullptr;
}

void* sqlite3_user_data(sqlite3_context* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_user_data);
    return function ? function(a0) : nullptr;
}

// Null for a zero-length blob as well as for NULL, so only the type tells the two apart.
const void* sqlite3_value_blob(sqlite3_value* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_value_blob);
    return function ? function(a0) : nullptr;
}

int sqlite3_value_bytes(sqlite3_value* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_value_bytes);
    return function ? function(a0) : 0;
}

double sqlite3_value_double(sqlite3_value* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_value_double);
    return function ? function(a0) : 0.0;
}

// Converts when the stored kind differs: a real 3.7 reads as 3, and the text "12abc" as 12.
sqlite3_int64 sqlite3_value_int64(sqlite3_value* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_value_int64);
    return function ? function(a0) : 0;
}

// May convert the value in place, which is why RowView::cell() asks for the type first.
const unsigned char* sqlite3_value_text(sqlite3_value* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_value_text);
    return function ? function(a0) : nullptr;
}

int sqlite3_value_type(sqlite3_value* a0) {
    QUARNO_LAZY_FUNCTION(engine(), sqlite3_value_type);
    return function ? function(a0) : SQLITE_NULL;
}

} // extern "C"

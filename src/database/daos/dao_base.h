#pragma once

#include <QDebug>
#include <QString>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "utils/system_time.h"

// A data-access object is bound to one vendor database and holds nothing else. Its statements run
// on that database's one connection; the first one opens it.
class DaoBase {
public:
    explicit DaoBase(AppDatabase& db) : m_db(db) {}
    AppDatabase& attachedDatabase() const { return m_db; }

protected:
    Database& conn() const { return m_db.connection(); }
    // The server-corrected time that every write stamps.
    static QDateTime now() { return SystemTime::currentNow(); }

    AppDatabase& m_db;
};

/*
 * Gives a connection a page cache of another size for as long as the object lives: the constructor
 * reads the size in force before it sets its own, and the destructor restores it.
 */
#include "database/core/page_cache_room.h"

#include <QDebug>
#include <QString>

#include "database/core/database.h"

PageCacheRoom::PageCacheRoom(Database& connection, qint64 kibibytes) : m_connection(connection) {
    m_was = m_connection.queryScalar(QStringLiteral("PRAGMA cache_size")).integer();
    // A negative size is in kibibytes, not pages.
    m_connection.executeScript(QStringLiteral("PRAGMA cache_size = -%1;").arg(kibibytes));
}

PageCacheRoom::~PageCacheRoom() {
    try {
        // The old number goes back with its sign, so pages stay pages and kibibytes stay
        // kibibytes.
        m_connection.executeScript(QStringLiteral("PRAGMA cache_size = %1;").arg(m_was));
    } catch (const std::exception& e) {
        qDebug() << "Database: a connection's page cache was not given back:" << e.what();
    }
}

#pragma once

#include <QtGlobal>

class Database;

// Room in a connection's page cache for one long run over the history, given back when it ends.
// A walk of every bill line looks up each line's bill and product by index, and with the engine's
// small default cache each look-up reads and decrypts the same index pages again; the connection
// is shared with other work afterwards, so the room is not kept.
class PageCacheRoom {
public:
    PageCacheRoom(Database& connection, qint64 kibibytes);
    ~PageCacheRoom();
    PageCacheRoom(const PageCacheRoom&) = delete;
    PageCacheRoom& operator=(const PageCacheRoom&) = delete;

private:
    Database& m_connection;
    qint64 m_was = 0;
};

#pragma once

#include <QtGlobal>
#include <functional>

// Tells a long statement's reads of the file as they happen, for a check that reads every page and
// cannot otherwise say how far it has got (the engine runs the whole check as one step). While a
// watch lives, every read of a file that a connection makes on this thread is told
// to `tick` with the bytes read so far; a tick that returns false fails that read, so the statement
// ends with an I/O error. Watches do not nest.
class ReadWatch {
public:
    explicit ReadWatch(std::function<bool(qint64 bytesRead)> tick);
    ~ReadWatch();
    ReadWatch(const ReadWatch&) = delete;
    ReadWatch& operator=(const ReadWatch&) = delete;

    // The name of the engine's file layer that counts reads (registered on first use); the
    // platform's own below it, so its connections share locks and the log's index with the rest.
    static const char* fileLayerName();

private:
    std::function<bool(qint64)> m_tick;
    qint64 m_bytes = 0;
    friend struct ReadWatchAccess;
};

#pragma once

// Held by a report's worker for the length of its load: meanwhile that thread's statements on any
// shop file go through the file's own read-only connection for reports (AppDatabase opens it on
// first use, after the read-write one, with the same key), so the report's reads and the counter's
// writes never wait for each other. It reads the last committed state, each statement (or read
// transaction) from one snapshot of the log. A write through it fails with
// DatabaseException::kReadOnly before it runs; a write transaction opened on the writer
// (AppDatabase::writerConnection) keeps the thread's statements on the writer until it ends, so a
// load may still make what it needs before it reads. Light on purpose: the screens that start
// report loads include it.
//
// The pool gives a thread the reader fewest others hold at that moment (an idle one when there is
// one). A long read (a recalculation, a check, a rebuild's comparison, a backfill) asks for a reader
// of its own, outside the screens' pool, so that no screen's read is dealt to the connection it
// keeps busy for seconds.
class ReportReads {
public:
    struct OwnReader {};

    ReportReads();
    explicit ReportReads(OwnReader);
    ~ReportReads();
    ReportReads(const ReportReads&) = delete;
    ReportReads& operator=(const ReportReads&) = delete;

    // Whether the calling thread holds one.
    static bool held();
};

#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "database/app_database.h"
#include "services/change_sets/change_set_builder.h"

class DatabaseService;
class SyncMerge;

// What a damaged shop file holds that the cloud does not have yet, carried into the file the
// restore makes. Before the damaged file is set aside, every row of it not yet uploaded is read —
// each table as far as it reads, row by row past a page that fails — into a sound scratch file, and
// the change set of those rows is held; after the sign-in's restore it is merged into the new file
// as this counter's own changes (unsynced, so they upload), by version like any change. The users,
// the shop, the bank accounts and the chart of accounts come from the cloud alone, as from a peer.
class UnsentRows {
public:
    struct Dependencies {
        DatabaseService* database = nullptr;
        PassphraseProvider passphrase;
        // Where the scratch file is made (emptied before and after).
        QString scratchFolder;
        SyncMerge* merge = nullptr;
        // The signed-in user, whose own changes the rows become.
        std::function<QString()> userId;
    };

    // What was read.
    struct Reading {
        std::vector<ChangeSet::Category> categories;
        // Rows of the damaged file that could not be read (they stay in it).
        qint64 unreadable = 0;
        int records() const;
    };

    explicit UnsentRows(Dependencies dependencies);

    // Reads the open (damaged) shop file's rows not yet uploaded, as a user of `role` may send them,
    // and holds them instead of anything held before. Gives what the restore offer says of them
    // ("12 bills and 3 payments not yet uploaded will be carried into the restored file"), empty
    // when there are none. Never throws: a file that gives nothing holds nothing.
    QString readFromDamagedFile(const QString& role);
    // The damaged file is kept at `keptPath` now: gives what the screen says of the rows that could
    // not be read, empty when every row read.
    QString keptAt(const QString& keptPath);
    // After the sign-in's restore: merges what is held into the open file and lets go of it.
    // Nothing when nothing is held. Throws what the merge throws (the rows stay held).
    void applyHeld();
    // What is held now.
    Reading held() const;

    // The offer's sentence for these categories (empty when none).
    static QString describe(const std::vector<ChangeSet::Category>& categories);

private:
    Dependencies m_dependencies;
    mutable std::mutex m_mutex;
    QByteArray m_changes;
    Reading m_held;
};

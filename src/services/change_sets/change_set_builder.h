#pragma once

#include <memory>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

class AppDatabase;

// Who is signed in on this terminal, as the change set needs it: the vendor whose rows travel (empty
// with nobody signed in) and the user's role (empty when none).
struct ChangeSetSession {
    QString vendorId;
    QString role;
};

// One change set, serialised once: `json` is the exact text to sign and send, "{}" when nothing
// qualified. `categories` names the members it holds, in order, with their record counts.
struct ChangeSet {
    struct Category {
        QString key;
        int records = 0;
    };

    QByteArray json = QByteArrayLiteral("{}");
    std::vector<Category> categories;

    bool isEmpty() const { return categories.empty(); }
    bool contains(const QString& key) const;
    int recordCount() const;
};

// Builds the change set of the open vendor database: every row of the signed-in vendor changed after
// a point in time or never acknowledged, in the fixed order of categories, each document with all
// its lines, the role-gated categories only for the readers allowed them, and the shop's selected
// part of the global taxonomy when the shop profile or the shop's own taxonomy travels. Reads only.
//
// A row that cannot be converted or encoded is left out with a log line naming its category and
// business key (a document with such a line is left out whole); it stays unsynced and travels once
// it can. A failing query fails the whole build.
using DatabaseSource = std::function<std::shared_ptr<AppDatabase>()>;

class ChangeSetBuilder {
public:
    struct Options {
        // Products, batches, customers and invoices are written straight from their rows (the same
        // bytes as through their records, much faster); false takes every row through its record.
        bool directForms = true;
    };

    // `database` gives the open vendor database, held for the whole build, or throws (the
    // not-initialized failure).
    ChangeSetBuilder(DatabaseSource database, std::function<ChangeSetSession()> session);
    ChangeSetBuilder(DatabaseSource database, std::function<ChangeSetSession()> session, Options options);

    // `restricted` withholds the money, books, users, shop, bank and payroll categories (a reader
    // that is no administrator or manager). `withCloudOnly` false leaves out the users, the shop,
    // the bank accounts and the chart of accounts, which counters take from the cloud alone: a
    // counter's peers would drop them, and any holder of the shop's key could read them (password
    // hashes among them). `unacknowledgedOnly`: only the rows the cloud has not acknowledged at
    // their present version (an upload's, which must not send again what the cloud already holds,
    // however recently it was written); the chat, whose rows carry no such mark, still by `since`.
    // Blocking; never on the GUI thread.
    ChangeSet build(const QDateTime& since, bool restricted = false, bool withCloudOnly = true,
                    bool unacknowledgedOnly = false) const;

    // The administrative categories need one of these roles signed in here (compared in lower case).
    static bool isAdminOrManager(const QString& role);

private:
    DatabaseSource m_database;
    std::function<ChangeSetSession()> m_session;
    Options m_options;
    // The size of the last change set, to make room for the next at once rather than moving the
    // bytes as they grow.
    mutable std::atomic<qsizetype> m_lastSize{0};
};

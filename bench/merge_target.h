#pragma once

// A counter of the shop that change sets are merged into, for the benchmarks that time the merge:
// its change application wired as the application wires it, an administrator signed in, and each
// commit group's time charged to its category.

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "services/common/books_session.h"
#include "services/books/financial_reconciler.h"
#include "services/inventory/stock_reconciler.h"
#include "services/merge/change_application.h"
#include "utils/preferences.h"

class AppDatabase;

struct MergeTarget {
    struct Who {
        QString vendorId;
        QString userId;
        QString terminalKey;
        QDateTime (*now)();
    };
    // `app` outlives the target; the preferences are kept in `preferencesFolder`. Without
    // `wholeRestores` a restore into a file without history is merged record by record too.
    MergeTarget(AppDatabase& app, const QString& preferencesFolder, Who who, bool wholeRestores = true);

    // Runs `apply` on the change application with the clock running; what ran after the last
    // commit group is charged apart.
    void timed(const std::function<void(ChangeApplication&)>& apply);
    BooksSession session();

    AppDatabase& app;
    Who who;
    Preferences preferences;
    FinancialReconciler money;
    StockReconciler stock;
    std::unique_ptr<ChangeApplication> merge;
    QElapsedTimer clock;
    qint64 lastMark = 0;
    std::map<QString, qint64> spent; // nanoseconds by category
};

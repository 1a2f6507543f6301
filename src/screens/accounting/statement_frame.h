#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "models/account.h"
#include "services/statements/financial_year.h"
#include "screens/accounting/journal_figures.h"
#include "widgets/statement_bars.h"
#include "services/statements/statement_export.h"
#include "widgets/export_helper.h"
#include "widgets/run_async.h"

class AccountingPeriodBar;
class AppContext;
class LoadingPane;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

// The frame every statement and books screen stands on: the view right it checks however it was
// opened, the app bar with its exports (and refresh), the period bar, the mode tabs, the body, and
// the machine of a main load and of the loads behind the periodic views. Each load carries a
// generation number, so only the latest period's (and view's) figures are shown; the body is a
// loading pane, whose failed page shows a failed load's message and "Retry". A screen keeps only its own figures and views; its modes are numbered
// as its tabs stand, the first being the view that needs no load of its own.
class StatementFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 900;

    // Where a statement reads the chart and its totals from: the accounting service unless a test
    // holds a load back.
    struct BooksSource {
        std::function<std::vector<Account>()> accounts;
        std::function<LedgerTotals(const QDateTime&, const QDateTime&)> totals;
    };

    // Whether the signed-in user holds the books' view right; without it only "Access Denied" shows
    // and nothing is read.
    bool permitted() const { return m_permitted; }
    bool isLoading() const { return m_loading; }
    const QString& loadError() const { return m_loadError; }
    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    bool isWide() const { return width() >= kWideWidth; }
    bool subLoading() const { return m_subLoading; }
    // Whether a search typed a moment ago still waits to be drawn.
    bool bodyPending() const;
    // How long typing must pause before the list is drawn again.
    static constexpr int kSearchPauseMs = 250;
    // Loads ended, whether shown or dropped as superseded; the periodic loads likewise.
    int loadsEnded() const { return m_loadsEnded; }
    int subLoadsStarted() const { return m_subLoadsStarted; }
    int subLoadsEnded() const { return m_subLoadsEnded; }

    void load();
    // The same period read again (the refresh button and F5); a periodic view shown is read again
    // once the main load is in.
    void refresh();
    // A new period reloads the main figures; a periodic view waits for its tab or "Retry".
    virtual void setPeriod(const QDateTime& from, const QDateTime& to);
    void exportPdf();
    void exportExcel();
    // The tables both exports write, of the whole period or as-of day the screen holds.
    virtual StatementExport exportTables() const { return {}; }

Q_SIGNALS:
    void loaded();
    void exportFinished();

protected:
    // How the periodic views come by their figures: worked out from what the main load holds, or
    // each read by a load of its own.
    enum class Periodic { derived, loaded };

    // `accent` colours the period bar, the mode tabs and what else the screen draws in its own colour.
    StatementFrame(AppContext& context, QWidget* parent, const QString& name, Periodic periodic, const QColor& accent);

    // Every account that is not deleted and the totals of any range, from the books where `given`
    // names none: an inactive account may still hold a balance the statement needs.
    BooksSource fromBooks(BooksSource given) const;
    // From the first day of the financial year to now.
    void addYearToDateBar();
    // The mode tabs every periodic screen shows: its own first view, then months, quarters and years.
    void addPeriodTabs(const QString& first, const QString& firstIcon, const QString& yearIcon);
    static SubPeriodMode cutOf(int mode);
    template <class Mode>
    std::optional<Mode> loadedAs() const {
        return m_loadedMode ? std::optional<Mode>(Mode(*m_loadedMode)) : std::nullopt;
    }

    // ---- building, in the order the parts stand ----
    StatementBars::AppBar& addAppBar(const QString& title, bool withRefresh, QWidget* extra = nullptr);
    void addPeriodBar(const QDateTime& from, const QDateTime& to);
    template <class Mode>
    void addModeTabs(std::initializer_list<std::tuple<Mode, QString, QString>> modes) {
        addPart(StatementBars::modeTabs<Mode>(this, modes, m_tabs, [this](Mode mode) { selectView(int(mode)); }));
    }
    // A part of the screen's own, below those added before it.
    void addPart(QWidget* part);
    // A strip between the bars and the body whose contents are laid anew at each render.
    QWidget* addHolder(const char* name, int top);
    void addBody();
    // The first render and load, once the screen has built its parts.
    void start();

    // ---- what each screen fills in ----
    virtual void startLoad(quint64 generation) = 0;
    virtual void startSubLoad(quint64 /*generation*/, int /*mode*/) {}
    virtual void clearSubFigures() {}
    virtual void renderBody() = 0;
    virtual bool canExport() const = 0;
    virtual QString subtitle() const;
    // The look of the app bar, which may follow the figures.
    virtual void styleAppBar() {}
    // The exports write `exportTables()` unless a screen writes tables of its own.
    virtual void writePdf(ExportHelper::Done done);
    virtual void writeExcel(ExportHelper::Done done);
    void writeTable(const JournalFigures::PdfTable& t, ExportHelper::Done done);
    void writeTable(const JournalFigures::ExcelTable& t, ExportHelper::Done done);
    // The parts the frame does not know of, laid anew with the bars.
    virtual void renderParts() {}
    // The layouts a width may choose; the body is drawn again when the width crosses into another.
    virtual int widthClass() const { return isWide() ? 1 : 0; }
    virtual void relayout() { renderBody(); }
    // The action button that floats over the body's corner, shown while `allowed` holds.
    QPushButton* addActionButton(const QString& text, const char* name, const QColor& colour,
                                 std::function<bool()> allowed, std::function<void()> pressed);
    void placeOverlay();
    // The calendar days of the period as a load reads them: from the first day's start to the last
    // day's end.
    QDateTime periodStart() const { return FinancialYear::startOfDay(m_from.date()); }
    QDateTime periodEnd() const { return FinancialYear::endOfDay(m_to); }

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    void selectView(int mode);
    // Draws the body again once typing pauses, so a burst of keys draws the list once.
    void renderBodyAfterPause();
    // The screen's search field under `parent` (kept as `m_searchField`): its hint, a clear button
    // and the search mark; every edit goes to `edited`.
    QLineEdit* searchField(QWidget* parent, const QString& hint, std::function<void(const QString&)> edited);
    // A bar named `name` (kept as `m_searchBar`) that starts with such a field, 38 px high; the
    // screen adds its own buttons to the returned row.
    QHBoxLayout* searchRow(const char* name, const QString& hint, std::function<void(const QString&)> edited);
    // Whether the search field shows `text` already; if not it takes it, and the edit comes back
    // through the field.
    bool searchShows(const QString& text);
    void render();
    void renderAppBar();
    void loadSubPeriods();

    // Runs a main load and hands its value (null after a failure, whose text the frame keeps) to
    // `take`; one of an earlier generation is dropped. The books' reads a load makes go through
    // the reports' own connection, beside the counter's bills.
    template <class Work, class Take>
    void runLoad(quint64 generation, Work work, Take take) {
        using T = std::invoke_result_t<Work>;
        runAsync(this, std::move(work), [this, generation, take](AsyncResult<T> result) {
            ++m_loadsEnded;
            if (generation != m_generation) return;
            take(result.ok() ? &*result.value : nullptr);
            endLoad(result.message());
        });
    }
    template <class Work, class Take>
    void runSubLoad(quint64 generation, int mode, Work work, Take take) {
        using T = std::invoke_result_t<Work>;
        runAsync(this, std::move(work), [this, generation, mode, take](AsyncResult<T> result) {
            ++m_subLoadsEnded;
            // Pieces of an earlier period or of a tab left meanwhile are dropped.
            if (generation != m_subGeneration) return;
            if (result.ok()) take(std::move(*result.value));
            endSubLoad(mode, result.message());
        });
    }

    // ---- the bodies the screens share ----
    // What a screen with periodic views shows, chosen by the state of its loads.
    struct Bodies {
        QString loading;
        // Shown while a periodic view loads, when it differs from `loading`.
        QString periodsLoading;
        std::function<QWidget*()> main;
        std::function<QWidget*()> periodic;
        bool periodsHeld = false;
        QString empty;
        QString emptyIcon;
        // The screen's own empty view, in place of `empty` with "Retry".
        std::function<QWidget*()> emptyView;
    };
    void showBodies(const Bodies& bodies);
    // The body's pages: `text` while figures are read, a view the screen built (in place of the one
    // before), or the failure of the main load or of the periodic view shown, over "Retry".
    void showLoading(const QString& text);
    // While the main load runs its busy page says `loading`; after it failed, the failure shows.
    // False once its figures are in, for the screen to show them.
    bool showsLoadState(const QString& loading);
    void showBody(QWidget* body);
    void showFailure(const QString& message);
    // A periodic view that holds nothing: `icon` over `message`, and "Retry" reading it again.
    QWidget* emptyPeriodsView(const QString& message, const QString& icon = {});
    void retryPeriods();
    // The bar swept in `colour`, one of the tones, its title and buttons white.
    void setAppBarTone(const QColor& colour);
    static void clearHolder(QWidget* holder);

    AppContext& m_context;
    QDateTime m_from;
    QDateTime m_to;
    int m_mode = 0;
    std::optional<int> m_loadedMode;
    QString m_subError;
    int m_renderedClass = -1;
    QColor m_accent;

    StatementBars::AppBar m_bar;
    AccountingPeriodBar* m_periodBar = nullptr;
    std::vector<QPushButton*> m_tabs;
    QScrollArea* m_bodyArea = nullptr;
    // The bar the screen's search field stands in, which outlives the list below it, so typing
    // keeps the field and its focus.
    QWidget* m_searchBar = nullptr;
    QLineEdit* m_searchField = nullptr;
    bool m_subLoading = false;

private:
    void endLoad(const QString& failure);
    void endSubLoad(int mode, const QString& failure);
    void dropBody();

    const Periodic m_periodic;
    QTimer* m_searchPause = nullptr;
    LoadingPane* m_pane = nullptr;
    QPushButton* m_actionButton = nullptr;
    std::function<bool()> m_actionAllowed;
    bool m_permitted = false;
    bool m_loading = true;
    QString m_loadError;
    quint64 m_generation = 0;
    quint64 m_subGeneration = 0;
    int m_loadsEnded = 0;
    int m_subLoadsStarted = 0;
    int m_subLoadsEnded = 0;
    QVBoxLayout* m_layout = nullptr;
};

// A statement that reads the books (the chart and its totals) and shows one of four views: its own
// first, then months, quarters and financial years, numbered as its tabs stand and each read by a
// load of its own.
template <class Mode>
class BooksStatement : public StatementFrame {
public:
    using ViewMode = Mode;
    using Source = BooksSource;

    ViewMode viewMode() const { return ViewMode(m_mode); }
    std::optional<ViewMode> loadedMode() const { return loadedAs<ViewMode>(); }
    void selectMode(ViewMode mode) { selectView(int(mode)); }

protected:
    BooksStatement(AppContext& context, QWidget* parent, const QString& name, const QColor& accent, Source source)
        : StatementFrame(context, parent, name, Periodic::loaded, accent), m_source(std::move(source)) {
        if (permitted()) m_source = fromBooks(std::move(m_source));
    }

    Source m_source;
};

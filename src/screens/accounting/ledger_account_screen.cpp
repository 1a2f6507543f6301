// The ledger of one account: its state, loads, bars, table (one list over a model of its rows) and
// exports.

#include "screens/accounting/ledger_account_screen.h"

#include <QComboBox>
#include <QPointer>
#include <algorithm>
#include <array>
#include <cmath>
#include <QDebug>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/accounting/accounting_routes.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "widgets/clear_layout.h"
#include "widgets/journal_painted_rows.h"
#include "screens/accounting/journal_widgets.h"
#include "screens/accounting/ledger_account_model.h"
#include "widgets/statement_bars.h"
#include "screens/accounting/statement_exporting.h"
#include "services/books/accounting_service.h"
#include "services/session/auth_service.h"
#include "services/statements/statement_format.h"
#include "utils/clock.h"
#include "widgets/access_denied_page.h"
#include "screens/accounting/accounting_period_bar.h"
#include "widgets/date_range_dialog.h"
#include "widgets/loading_pane.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using namespace LedgerFigures;
using JournalWidgets::label;
using StatementFormat::amount;

namespace {
// Both tests are needed: a value such as -0.001 is below zero but prints without a sign, and so
// keeps the ordinary colour instead of the warning one.
QColor balanceColour(double value) { return value < 0 && balance(value).startsWith(u'-') ? tone::warning : tone::purple; }

QString rowDate(const QDateTime& at) { return at.toString(QStringLiteral("dd/MM/yy")); }

// What one background load brings back. The opening, the period's totals and the first page travel
// together, so the screen takes them over in one step or, on failure, not at all.
struct Ledger {
    double opening = 0;
    Totals totals;
    AccountingService::LedgerPage page;
};

} // namespace

LedgerAccountScreen::LedgerAccountScreen(AppContext& context, std::optional<Account> account, QWidget* parent,
                                         Source source)
    : QWidget(parent), m_context(context), m_source(std::move(source)), m_given(std::move(account)) {
    setObjectName(QStringLiteral("LedgerAccountScreen"));
    // The answer is kept in m_permitted because without permission the bars, pane and model below
    // are not built. render(), loadAccounts() and loadLedger() return early on it and so do not
    // touch them.
    m_permitted = m_context.auth().hasPermission(QStringLiteral("accounting_view"));
    if (!m_permitted) {
        // Opened from anywhere (the home page, the ledger's cards, the chart's rows), it reads
        // nothing for a user who may not see the books.
        m_accountsLoading = false;
        layOutAccessDenied(this, QStringLiteral("You do not have permission to view accounting records."));
        return;
    }
    AccountingService* accounting = &m_context.books().accounting();
    // Only the readers the caller left empty are filled in. They capture the service pointer and
    // not the screen, since copies of them are run by the background tasks.
    if (!m_source.activeAccounts) m_source.activeAccounts = [accounting] { return accounting->getActiveAccounts(); };
    if (!m_source.totals)
        m_source.totals = [accounting](const QDateTime& a, const QDateTime& b) {
            return accounting->getLedgerTotals(a, b);
        };
    if (!m_source.page)
        m_source.page = [accounting](const QString& accountId, const QDateTime& a, const QDateTime& b,
                                     const std::optional<AccountingService::LedgerMark>& after) {
            return accounting->getAccountLedgerPage(accountId, a, b, after);
        };
    const QDateTime now = m_context.clock().now();
    m_to = now;
    // The period opens on 1 April of the year fyYear() gives for today and runs up to the present
    // moment; the loads later widen its end to the end of that day.
    m_from = FinancialYear::startOfDay(QDate(FinancialYear::fyYear(now.date()), 4, 1));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildAppBar());
    root->addWidget(buildSelectorBar());
    m_periodBar = new AccountingPeriodBar(
        m_from, m_to, tone::purple, m_context.clock(),
        [this](const QDateTime& start, const QDateTime& end) { setPeriod(start, end); }, this);
    root->addWidget(m_periodBar);
    m_summaryHolder = new QWidget(this);
    m_summaryHolder->setObjectName(QStringLiteral("summaryHolder"));
    auto* summary = new QVBoxLayout(m_summaryHolder);
    summary->setContentsMargins(12, 6, 12, 0);
    root->addWidget(m_summaryHolder);
    m_pane = new LoadingPane(this);
    m_pane->setObjectName(QStringLiteral("body"));
    m_pane->setRetryable(true);
    theme::setRole(m_pane->failureLabel(), Role::errorText);
    connect(m_pane, &LoadingPane::retryRequested, this, &LedgerAccountScreen::retry);
    root->addWidget(m_pane, 1);
    // The pane is the list's parent and the list is the model's, so both are deleted with the
    // screen. The model in turn reads vectors that belong to the screen.
    m_list = new PaintedRows::ListView(QStringLiteral("ledgerTable"), m_pane);
    m_model = new LedgerAccountModel(m_list);
    m_list->setBuilder(&LedgerAccountModel::draw);
    m_list->setModel(m_model);
    m_list->setRoom(6, 12);
    m_pane->setContent(m_list);
    // The table asks for the next page as its end comes into sight, or while it does not fill its view.
    m_model->setPageReader([this] { loadMore(); });
    render();
    loadAccounts();
}

LedgerAccountScreen::~LedgerAccountScreen() = default;

LedgerAccountScreen* LedgerAccountScreen::push(AppRouter& router, std::optional<Account> account) {
    router.push(kAccountLedgerRoute, account);
    // The cast gives null when the router's current screen after the push is not a ledger, so a
    // caller must check the result.
    return qobject_cast<LedgerAccountScreen*>(router.currentScreen());
}

// ---- loading ----

void LedgerAccountScreen::loadAccounts() {
    if (!m_permitted) return;
    // A ledger load still running belongs to a selection this load replaces.
    const int generation = nextLoad();
    m_accountsLoading = true;
    m_accountsFailed = false;
    m_loadError.clear();
    render();
    // The task gets its own copy of the reader and does not reach into the screen's members while
    // it runs.
    auto read = m_source.activeAccounts;
    runAsync(
        this, [read] { return read(); },
        [this, generation](AsyncResult<std::vector<Account>> result) {
            // Counted before the check for a stale answer, so a load that is dropped also counts
            // as ended.
            ++m_loadsEnded;
            if (generation != m_pane->generation()) return;
            m_accountsLoading = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("LedgerAccountScreen: ✗ accounts failed: ") + result.message();
                m_accountsFailed = true;
                m_loadError = result.message();
                render();
                Q_EMIT loaded();
                return;
            }
            m_accounts = std::move(*result.value);
            // The selection is worked out afresh from the account the screen was opened with. If
            // there was none, nothing is selected and the user is asked to choose.
            m_selected.reset();
            if (m_given) {
                const auto it = std::find_if(m_accounts.begin(), m_accounts.end(),
                                             [&](const Account& a) { return a.accountId == m_given->accountId; });
                if (it != m_accounts.end()) {
                    // The copy from the list is preferred to the one passed in, as it was read
                    // just now and its balance side and opening feed the figures.
                    m_selected = *it;
                } else {
                    // An account no longer active still shows its own ledger, listed in code order.
                    m_selected = m_given;
                    // The place is before the first account with a greater code, compared as text:
                    // "1100" goes between "1050" and "1200". If no code is greater, the account
                    // goes last. This relies on the list already being in code order.
                    const auto at = std::find_if(m_accounts.begin(), m_accounts.end(), [&](const Account& a) {
                        return m_given->accountCode < a.accountCode;
                    });
                    m_accounts.insert(at, *m_given);
                }
            }
            // With nothing selected the loading ends here, so loaded() is sent now. Otherwise
            // loadLedger() goes on and sends it once the ledger has been answered.
            if (!m_selected) {
                render();
                Q_EMIT loaded();
                return;
            }
            loadLedger();
        });
}

void LedgerAccountScreen::loadLedger() {
    if (!m_permitted) return;
    if (!m_selected) return;
    const int generation = nextLoad();
    m_ledgerLoading = true;
    m_loadError.clear();
    // Lines, balances and mark are dropped together: m_after[i] is the balance after m_lines[i],
    // and m_next says where these lines stop. A mark left behind would continue the former account
    // or period.
    m_lines.clear();
    m_after.clear();
    m_next.reset();
    render();
    const Source source = m_source;
    // Copied, like the dates below, because the user can choose another account while the task is
    // running.
    const Account account = *m_selected;
    const QDateTime from = FinancialYear::startOfDay(m_from.date());
    const QDateTime end = FinancialYear::endOfDay(m_to);
    runAsync(
        this,
        [source, account, from, end] {
            Ledger l;
            // The earlier sums stop one millisecond before the period starts. For a period from 1
            // April 00:00:00.000 they run to 31 March 23:59:59.999, so an entry on the boundary
            // counts in the opening or in the period, but not in both.
            l.opening = LedgerFigures::opening(account, source.totals(FinancialYear::balanceStart(), from.addMSecs(-1)));
            // The totals come from the sums of the whole period and not from the page below, so
            // the closing is complete while later lines are still unread.
            l.totals = LedgerFigures::totals(account, l.opening, source.totals(from, end));
            l.page = source.page(account.accountId, from, end, std::nullopt);
            return l;
        },
        [this, generation](AsyncResult<Ledger> result) {
            ++m_loadsEnded;
            // A load for an account or period chosen before the latest one is dropped.
            if (generation != m_pane->generation()) return;
            m_ledgerLoading = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("LedgerAccountScreen: ✗ ledger failed: ") + result.message();
                // The opening and totals keep their former values here, but they are not seen:
                // renderBody() hides the summary while there is an error text.
                m_loadError = result.message();
            } else {
                m_opening = result.value->opening;
                m_totals = result.value->totals;
                m_lines = std::move(result.value->page.lines);
                m_next = result.value->page.next;
                // Balances are worked out for the first page only; append() carries on from the
                // last of them as further pages arrive.
                m_after = running(*m_selected, m_opening, m_lines);
            }
            render();
            Q_EMIT loaded();
        });
}

// Ends whatever is still running and returns the number for a new load. Both parts must move on:
// accounts and first pages are matched by the pane's generation, later pages by the reading's
// period. The generation is read after cancel(), so it is the one the new answer is compared with.
int LedgerAccountScreen::nextLoad() {
    m_reading.newPeriod();
    m_pane->cancel();
    return m_pane->generation();
}

namespace {
// The lines of the pages read at once, and where the period goes on.
struct LinesRead {
    // These are ledger lines, in spite of the field's name.
    std::vector<Line> entries;
    std::optional<AccountingService::LedgerMark> next;
};
} // namespace

void LedgerAccountScreen::loadMore() { readPages(false, {}); }

void LedgerAccountScreen::readPages(bool all, std::function<void()> then) {
    // With no page left, `then` runs at once, inside this call. An export of a fully read ledger
    // therefore starts without a background task.
    if (!m_next) {
        if (then) then();
        return;
    }
    if (!m_permitted || !m_selected || m_ledgerLoading || !m_loadError.isEmpty()) {
        // The model is told its request is over although nothing was read, and `then` is dropped.
        // This is the way out while a ledger load is running or has failed.
        m_model->readEnded();
        return;
    }
    // ask() takes in what is wanted and what to run afterwards; a read is started from here only
    // when it answers true.
    if (m_reading.ask(this, QString(), all, false, std::move(then), [this] { m_reading.cancel(); })) startRead();
}

void LedgerAccountScreen::startRead() {
    // The record is shared by the task and its answer, which hands it back to answered() together
    // with the period it was started for.
    std::shared_ptr<PageReading::Read> read = m_reading.begin();
    renderAppBar();
    runAsync(
        this,
        [page = m_source.page, id = m_selected->accountId, from = FinancialYear::startOfDay(m_from.date()),
         end = FinancialYear::endOfDay(m_to), after = m_next, read, all = m_reading.wantsAll()] {
            return PageReading::readOn<LinesRead>(
                *read, all, after,
                [&](const auto& mark) {
                    // Turns a mark into the page after it. The account and dates were copied at
                    // the start, so the pages of one read belong to the same selection.
                    AccountingService::LedgerPage p = page(id, from, end, mark);
                    return LinesRead{std::move(p.lines), p.next};
                },
                [](const auto&) { return 0; });
        },
        [this, read, period = m_reading.period()](AsyncResult<LinesRead> result) {
            ++m_loadsEnded;
            // A page of an account or period chosen before the latest one is dropped.
            if (!m_reading.answered(read, period, [this] { startRead(); })) return;
            // Taken before cancel() or finish() ends the reading, because the steps after them
            // still need to know whether the whole period was wanted.
            const bool all = m_reading.wantsAll();
            if (!result.ok()) {
                // The lines already shown stay; the next scroll to the end tries the page again.
                m_reading.cancel();
                m_model->readEnded();
                // A failed read of the whole period is shown to the user, who is waiting for an
                // export. A failed page while scrolling goes only to the log.
                if (all)
                    SnackBar::showError(this, result.message());
                else
                    qDebug().noquote() << QStringLiteral("LedgerAccountScreen: ✗ ledger page failed: ") + result.message();
                renderAppBar();
                if (!all) Q_EMIT loaded();
                return;
            }
            append(std::move(result.value->entries), result.value->next);
            // Goes on from the new mark when the whole period is wanted and lines are still to
            // come. The callbacks wait until the last page has been added.
            if (m_next && m_reading.wantsAll()) {
                startRead();
                return;
            }
            for (const std::function<void()>& then : m_reading.finish()) then();
            // Sent for single pages only; a read of the whole period reports through the callbacks
            // run just above.
            if (!all) Q_EMIT loaded();
        });
}

void LedgerAccountScreen::append(std::vector<Line> more, std::optional<AccountingService::LedgerMark> next) {
    const std::size_t first = m_lines.size();
    // The balance goes on from the last line held, or from the opening if there is none. After
    // 1500 on a debit-normal account, a credit of 200 gives 1300. Pages must therefore be added in
    // the order they were read.
    double balance = m_after.empty() ? m_opening : m_after.back();
    for (Line& l : more) {
        balance += movement(*m_selected, l.line.debitAmount, l.line.creditAmount);
        m_after.push_back(balance);
        m_lines.push_back(std::move(l));
    }
    m_next = std::move(next);
    // Growing the model keeps the rows already shown in place. If no line was held before, the
    // pane is showing its empty message and not the table, so the whole body has to be drawn
    // again.
    if (m_tableShown && first > 0) {
        m_model->grow(hasMore());
        renderAppBar();
    } else {
        render();
    }
}

void LedgerAccountScreen::retry() {
    // Without accounts there is nothing to select, so they are read again first. If only the
    // ledger failed, the account list and the selection are kept.
    if (m_accountsFailed)
        loadAccounts();
    else
        loadLedger();
}

void LedgerAccountScreen::selectAccount(const QString& accountId) {
    const auto it = std::find_if(m_accounts.begin(), m_accounts.end(),
                                 [&](const Account& a) { return a.accountId == accountId; });
    // An id that is not in the list changes nothing: the present account and its lines stay.
    if (it == m_accounts.end()) return;
    m_selected = *it;
    loadLedger();
}

void LedgerAccountScreen::setPeriod(const QDateTime& from, const QDateTime& to) {
    m_from = from;
    m_to = to;
    // The bar is told as well, because a new period can also come from the date range dialog.
    // Without a selection there is nothing to load and the screen is only redrawn.
    m_periodBar->setPeriod(from, to);
    if (m_selected)
        loadLedger();
    else
        render();
}

void LedgerAccountScreen::pickRange() {
    const QDate today = m_context.clock().now().date();
    auto* dialog = new DateRangeDialog(QDate(2020, 1, 1), today, m_from.date(), m_to.date(), tone::purple, this);
    dialog->setObjectName(QStringLiteral("dateRangeDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // Both days are held as their start. The last day still counts in full, since the loads
        // read up to the end of the day of m_to.
        setPeriod(FinancialYear::startOfDay(dialog->start()), FinancialYear::startOfDay(dialog->end()));
    });
    // open() returns at once, so the choice arrives through the accepted signal, and the dialog
    // deletes itself when it closes.
    dialog->open();
}

// ---- the bars ----

QWidget* LedgerAccountScreen::buildAppBar() {
    auto* dateRange = JournalWidgets::button<QToolButton>(QStringLiteral("📅  Date Range"), QStringLiteral("dateRange"),
                                                          nullptr, this, &LedgerAccountScreen::pickRange);
    dateRange->setToolTip(QStringLiteral("Date Range"));
    m_bar = StatementBars::appBar(
        this, QStringLiteral("Account Ledger"), [this] { exportExcel(); }, [this] { exportPdf(); }, dateRange);
    m_bar.subtitle->setObjectName(QStringLiteral("accountLabel"));
    theme::setRole(m_bar.bar, Role::toneBar, tone::purple);
    return m_bar.bar;
}

QWidget* LedgerAccountScreen::buildSelectorBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("selectorBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 4);
    row->addWidget(label(QStringLiteral("Select Account"), QStringLiteral("selectorLabel"), bar,
                         Role::strong, tone::purple));
    m_selector = new QComboBox(bar);
    m_selector->setObjectName(QStringLiteral("accountSelector"));
    m_selector->setPlaceholderText(QStringLiteral("Select Account"));
    m_selector->setMinimumWidth(280);
    // activated is sent only for a choice made by the user. Setting the index from code, as
    // renderSelector() does, does not start a load.
    connect(m_selector, &QComboBox::activated, this,
            [this](int index) { selectAccount(m_selector->itemData(index).toString()); });
    row->addWidget(m_selector, 1);
    return bar;
}

void LedgerAccountScreen::render() {
    if (!m_permitted) return;
    renderAppBar();
    renderSelector();
    renderBody();
}

void LedgerAccountScreen::renderAppBar() {
    if (!m_permitted) return;
    m_bar.subtitle->setText(m_selected ? accountLabel(*m_selected) : QStringLiteral("Select an account"));
    m_bar.exportExcel->setEnabled(canExport());
    m_bar.exportPdf->setEnabled(canExport());
    const AppRouter* router = AppRouter::of(this);
    // The back button needs a router that can pop and has this screen on top. That can change
    // after the screen is built, which is why showEvent() draws the bar again.
    m_bar.back->setVisible(router && router->canPop() && router->currentScreen() == this);
}

void LedgerAccountScreen::renderSelector() {
    // Keeps the selector's signals quiet while it is emptied and refilled. An index of -1 below
    // leaves it on its placeholder.
    const QSignalBlocker block(m_selector);
    m_selector->clear();
    for (const Account& a : m_accounts) {
        // An account passed in by the caller may be inactive or deleted; the mark tells it apart
        // from the others in the list.
        const bool listedAsActive = a.isActive && !a.isDeleted;
        m_selector->addItem(accountLabel(a) + (listedAsActive ? QString() : kInactiveMark), a.accountId);
    }
    m_selector->setCurrentIndex(m_selected ? m_selector->findData(m_selected->accountId) : -1);
    m_selector->setEnabled(!m_accountsLoading);
}

void LedgerAccountScreen::showMessage(LoadingPane::State state, const QString& text) {
    if (state == LoadingPane::State::busy) {
        m_pane->setBusyText(text);
        m_pane->showBusy();
    } else if (state == LoadingPane::State::empty) {
        m_pane->setEmptyText(text);
        m_pane->showEmpty();
    } else {
        m_pane->showFailed(text);
    }
}

void LedgerAccountScreen::renderBody() {
    // The lines the table reads may be cleared or replaced next; it shows none until shown again.
    m_tableShown = false;
    // The model holds pointers to m_lines and m_after, so it lets go of them here and takes them
    // up again only in showTable().
    m_model->clear();
    QLayout* holder = m_summaryHolder->layout();
    clearLayout(holder);
    const bool ready =
        m_selected && !m_accountsLoading && !m_accountsFailed && !m_ledgerLoading && m_loadError.isEmpty();
    m_summaryHolder->setVisible(ready);
    // The summary is also shown for a period without lines, where the opening and closing still
    // tell the balance.
    if (ready) holder->addWidget(summaryBar(m_summaryHolder));
    // The first state that applies wins, so the order matters. While accounts are loading nothing
    // may be selected yet, and testing the selection first would ask the user to choose from an
    // unread list.
    if (m_accountsLoading)
        showMessage(LoadingPane::State::busy, QStringLiteral("Loading accounts…"));
    else if (m_accountsFailed)
        showMessage(LoadingPane::State::failed, m_loadError);
    else if (!m_selected)
        showMessage(LoadingPane::State::empty, QStringLiteral("Select an account to view its ledger"));
    else if (m_ledgerLoading)
        showMessage(LoadingPane::State::busy, QStringLiteral("Loading ledger…"));
    else if (!m_loadError.isEmpty())
        showMessage(LoadingPane::State::failed, m_loadError);
    else if (m_lines.empty())
        showMessage(LoadingPane::State::empty, QStringLiteral("No transactions in this period"));
    else
        showTable();
}

QWidget* LedgerAccountScreen::summaryBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("summaryBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // These are the sums of the whole period, so the chips do not change as further pages are
    // read.
    const Totals& t = m_totals;
    row->addWidget(sumChip(QStringLiteral("Opening"), m_opening, tone::purple, bar));
    row->addWidget(sumChip(QStringLiteral("Total Dr"), t.debit, tone::success, bar));
    row->addWidget(sumChip(QStringLiteral("Total Cr"), t.credit, tone::danger, bar));
    row->addWidget(sumChip(QStringLiteral("Closing"), t.closing, balanceColour(t.closing), bar));
    return bar;
}

QWidget* LedgerAccountScreen::sumChip(const QString& caption, double value, const QColor& colour, QWidget* parent) {
    auto* chip = new QFrame(parent);
    // Spaces are taken out of the caption for the name: "Total Dr" gives "chip_TotalDr".
    chip->setObjectName(QStringLiteral("chip_") + QString(caption).remove(u' '));
    theme::setRole(chip, Role::tintCard, colour);
    auto* column = new QVBoxLayout(chip);
    column->setContentsMargins(10, 6, 10, 6);
    column->addWidget(label(caption, QStringLiteral("chipCaption"), chip, Role::caption));
    // The amount is printed without its sign; for the closing, a negative balance shows in the
    // colour that balanceColour() chose.
    auto* v = label(QStringLiteral("₹") + amount(std::abs(value)), QStringLiteral("chipValue"), chip,
                    Role::strong, colour);
    v->setProperty("colour", colour);
    column->addWidget(v);
    return chip;
}

// ---- the table ----

void LedgerAccountModel::show(const QDateTime& from, double opening, const std::vector<Line>* lines,
                              const std::vector<double>* after, bool more) {
    beginResetModel();
    m_from = from;
    m_opening = opening;
    m_lines = lines;
    m_after = after;
    // The shorter of the two vectors decides, so a line without a balance gets no row and both can
    // be read at the same position.
    m_shown = int(std::min(lines->size(), after->size()));
    m_open = true;
    endResetModel();
    given(rowCount(), more);
}

void LedgerAccountModel::grow(bool more) {
    if (!m_open) return;
    const int was = m_shown;
    // The vectors have already grown when this is called, but rowCount() still answers with the
    // old number. With 50 lines shown and 80 held, rows 52 to 81 are announced, and m_shown
    // changes only between the begin and end calls.
    const int now = std::max(was, int(std::min(m_lines->size(), m_after->size())));
    if (now > was) {
        beginInsertRows({}, kHeads + was, kHeads + now - 1);
        m_shown = now;
        endInsertRows();
    }
    // Reported even when no row was added, so that the paging learns whether more lines follow.
    grown(kHeads + was, now - was, more);
}

void LedgerAccountModel::clear() {
    if (!m_open) return;
    beginResetModel();
    // Closing the model takes away the caption and opening rows too, as rowCount() then gives 0.
    m_open = false;
    m_lines = nullptr;
    m_after = nullptr;
    m_shown = 0;
    endResetModel();
    given(0, false);
}

int LedgerAccountModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no rows. An open model without lines still has its 2
    // heads.
    return parent.isValid() || !m_open ? 0 : kHeads + m_shown;
}

LedgerAccountModel::Kind LedgerAccountModel::kindAt(int row) const {
    // There is no upper limit here: a row past the end also counts as a line row, and lineAt() and
    // balanceAt() check the range themselves.
    return row <= 0 ? HeaderRow : row == 1 ? OpeningRow : LineRow;
}

const Line* LedgerAccountModel::lineAt(int row) const {
    const int n = lineNumber(row);
    return n >= 0 && n < m_shown ? &(*m_lines)[size_t(n)] : nullptr;
}

double LedgerAccountModel::balanceAt(int row) const {
    const int n = lineNumber(row);
    return n >= 0 && n < m_shown ? (*m_after)[size_t(n)] : m_opening;
}

QVariant LedgerAccountModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int row = index.row();
    const Line* l = lineAt(row);
    switch (role) {
    case KindRole: return int(kindAt(row));
    case EntryIdRole: return l ? l->entry.entryId : QString();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (l)
            return rowDate(l->entry.entryDate) + QStringLiteral(", ") + l->entry.narration + QStringLiteral(", ") +
                   balance(balanceAt(row));
        if (kindAt(row) == OpeningRow) return QStringLiteral("Balance b/d, ") + balance(m_opening);
        return {};
    default: return {};
    }
}

Qt::ItemFlags LedgerAccountModel::flags(const QModelIndex& index) const {
    // Lines only: the keyboard moves over them (and scrolls the table with it), past the heads.
    return lineAt(index.row()) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

namespace {
constexpr int kSide = 12, kPadX = 8, kPadY = 6, kSpacing = 6;

// One row of the table: its five cells side by side on its fill, the narration cut to its column
// with its whole text shown on hover.
PaintedRows::Row tableRow(const QStringList& cells, const std::array<QColor, 5>& inks, const QColor& fill, bool bold,
                          bool narrationTip, int width, const QFont& font) {
    static const char* const kNames[] = {"dateCell", "narrationCell", "debitCell", "creditCell", "balanceCell"};
    // The pixel size is taken from QFontInfo because QFont itself reports -1 when its size was set
    // in points.
    const QFont face = bold ? PaintedRows::sized(font, QFontInfo(font).pixelSize(), QFont::Bold) : font;
    // A row is one line of text high: a font height of 16 gives 16 + 2 * 6 = 28.
    const int h = QFontMetrics(face).height() + 2 * kPadY;
    PaintedRows::Row row;
    row.add(PaintedRows::boxPiece(QRect(kSide, 0, width - 2 * kSide, h), fill));
    // The cells stand 12 + 8 = 20 pixels in from each side; in a width of 400 they lie between 20
    // and 380, inside a box from 12 to 388.
    const QList<QRect> c =
        PaintedRows::columns({-2, -5, -2, -2, -2}, kSide + kPadX, width - kSide - kPadX, kSpacing, 0, h);
    for (int i = 0; i < 5; ++i) {
        PaintedRows::Piece& p = row.add(
            PaintedRows::textPiece(QString::fromLatin1(kNames[i]), cells[i], c[i], face, inks[size_t(i)],
                                   i >= 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter));
        if (i == 1 && narrationTip) p.toolTip = cells[i];
    }
    row.size = QSize(width, h);
    return row;
}

} // namespace

PaintedRows::Row LedgerAccountModel::draw(const QModelIndex& index, int width, const QFont& font) {
    // The function is static, so the rows come from the index's own model; for a model of another
    // type the row is empty.
    const auto* m = qobject_cast<const LedgerAccountModel*>(index.model());
    if (!m) return {};
    const int row = index.row();
    switch (m->kindAt(row)) {
    case HeaderRow:
        return tableRow({QStringLiteral("Date"), QStringLiteral("Narration"), QStringLiteral("Debit"),
                         QStringLiteral("Credit"), QStringLiteral("Balance")},
                        {tone::inkSoft, tone::inkSoft, tone::inkSoft, tone::inkSoft, tone::inkSoft},
                        QColor(tone::purple.red(), tone::purple.green(), tone::purple.blue(), 30), true, false, width, font);
    case OpeningRow: {
        const double b = m->balanceAt(row);
        return tableRow({rowDate(m->from()), QStringLiteral("Balance b/d"), QString(), QString(), balance(b)},
                        {tone::inkSoft, tone::inkSoft, tone::success, tone::danger, balanceColour(b)}, tone::purpleTint, true, false, width,
                        font);
    }
    case LineRow: {
        const Line* l = m->lineAt(row);
        if (!l) return {};
        const double b = m->balanceAt(row);
        return tableRow({rowDate(l->entry.entryDate), l->entry.narration,
                         l->line.debitAmount > 0 ? amount(l->line.debitAmount) : QString(),
                         l->line.creditAmount > 0 ? amount(l->line.creditAmount) : QString(), balance(b)},
                        {tone::inkSoft, tone::inkSoft, tone::success, tone::danger, balanceColour(b)},
                        m->lineNumber(row) % 2 ? tone::fillFaint : tone::surface, false, true, width, font);
    }
    }
    return {};
}

void LedgerAccountScreen::showTable() {
    // The model reads the screen's vectors in place, without a copy. m_tableShown is set last and
    // lets append() grow this table without a full redraw.
    m_model->show(m_from, m_opening, &m_lines, &m_after, hasMore());
    m_pane->showContent();
    m_tableShown = true;
}

void LedgerAccountScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    renderAppBar();
}

// ---- exports ----

StatementExport LedgerAccountScreen::exportTables() const {
    if (!m_selected) return {};
    // Rows and sums are made from the lines held at this moment, so exportWhole() calls this only
    // after the last page is in.
    return exports(*m_selected, m_opening, m_lines, m_from, m_to);
}

void LedgerAccountScreen::exportPdf() { exportWhole(&StatementExporting::pdf); }

void LedgerAccountScreen::exportExcel() { exportWhole(&StatementExporting::excel); }

void LedgerAccountScreen::exportWhole(StatementExporting::Writer write) {
    if (!canExport()) return;
    readPages(true, [this, write] {
        // The writer may finish after the screen has been closed, so its callback holds a guarded
        // pointer and sends the signal only if the screen still exists.
        QPointer<LedgerAccountScreen> self(this);
        write(this, m_context.exportSources(), exportTables(), [self] {
            if (self) Q_EMIT self->exportFinished();
        });
    });
}

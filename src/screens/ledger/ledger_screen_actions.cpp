// The ledger's quick actions, accounting tools, keys, exports and the way to one transaction.

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>

#include "config/app_router.h"
#include "screens/customers/customers_routes.h"
#include "providers/app_context.h"
#include "screens/accounting/balance_sheet_screen.h"
#include "screens/accounting/cashbook_screen.h"
#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/income_statement_screen.h"
#include "screens/accounting/journal_screen.h"
#include "screens/accounting/ledger_account_screen.h"
#include "screens/accounting/trial_balance_screen.h"
#include "screens/ledger/ledger_screen.h"
#include "screens/ledger/ledger_style.h"
#include "screens/ledger/transaction_detail_screen.h"
#include "screens/reports/gst_return_screen.h"
#include "widgets/clear_layout.h"
#include "widgets/transaction_recording_extra.h"
#include "services/documents/workbook.h"
#include "services/session/auth_service.h"
#include "utils/number_forms.h"
#include "widgets/card_tap.h"
#include "widgets/export_helper.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// Every instantiation has the same signature, so openTool can keep the addresses of these
// functions in one table. The screen is made without a parent, and the caller hands it to the
// router.
template <class Screen>
QWidget* makeScreen(AppContext& context) {
    return new Screen(context);
}

// Text for the PDF's debit and credit cells. exportExcel passes its amounts as doubles instead.
QString rupees(double amount) { return QStringLiteral("Rs. ") + NumberForms::twoDecimals(amount); }

} // namespace

// Built on the first call and kept for the whole run, so the returned reference stays valid. An
// empty permission means that no permission is asked for, and an action without a type leads to
// the dues page. The shortcuts here are only text to show: handleKey tests the real keys and
// repeats the permissions, so a change to either must be made in both places.
const std::vector<LedgerScreen::QuickAction>& LedgerScreen::quickActions() {
    static const std::vector<QuickAction> actions{
        {QStringLiteral("Record Receipt"), QStringLiteral("Money received from customer"), QStringLiteral("Ctrl+R"),
         QStringLiteral("financials_payment_receipt"), FinancialTransactionType::paymentReceived},
        {QStringLiteral("Record Payment"), QStringLiteral("Settlement to vendor/supplier"), QStringLiteral("Ctrl+D"),
         QStringLiteral("financials_payment_made"), FinancialTransactionType::paymentMade},
        {QStringLiteral("Refund In"), QStringLiteral("Refund on purchase"), QStringLiteral("Ctrl+⇧+R"),
         QStringLiteral("financials_refund_received"), FinancialTransactionType::refundReceived},
        {QStringLiteral("Refund Out"), QStringLiteral("Refund given on sale"), QStringLiteral("Ctrl+⇧+D"),
         QStringLiteral("financials_refund_given"), FinancialTransactionType::refundGiven},
        {QStringLiteral("Dues"), QStringLiteral("Receivables & payables overview"), QStringLiteral("Ctrl+⇧+E"),
         QString(), std::nullopt},
    };
    return actions;
}

// The third field is the name that openTool looks up, and it is not shown to the user. The
// position in the list matters too, because renderTools passes the index of a card and openTool
// reads the same list with it.
const std::vector<LedgerScreen::Tool>& LedgerScreen::tools() {
    static const std::vector<Tool> list{
        {QStringLiteral("Expenses"), QStringLiteral("Track shop expenses"), QStringLiteral("ExpenseListScreen")},
        {QStringLiteral("Journal"), QStringLiteral("Double-entry postings"), QStringLiteral("JournalScreen")},
        {QStringLiteral("Trial Balance"), QStringLiteral("Account balances check"),
         QStringLiteral("TrialBalanceScreen")},
        {QStringLiteral("Balance Sheet"), QStringLiteral("Assets & liabilities"), QStringLiteral("BalanceSheetScreen")},
        {QStringLiteral("P&L Statement"), QStringLiteral("Income & expenses"), QStringLiteral("IncomeStatementScreen")},
        {QStringLiteral("Cash Book"), QStringLiteral("Cash & bank register"), QStringLiteral("CashbookScreen")},
        {QStringLiteral("Chart of Accounts"), QStringLiteral("Account master list"),
         QStringLiteral("ChartOfAccountsScreen")},
        {QStringLiteral("Account Ledger"), QStringLiteral("T-account statement"),
         QStringLiteral("LedgerAccountScreen")},
    };
    return list;
}

// Uses the same permission test as renderQuickActions and keeps the order of the list. Without the
// right to view, the answer is an empty list.
QStringList LedgerScreen::quickActionTitles() const {
    QStringList titles;
    if (!m_canView) return titles;
    for (const QuickAction& a : quickActions())
        if (a.permission.isEmpty() || m_context.auth().hasPermission(a.permission)) titles << a.title;
    return titles;
}

// Draws the tiles afresh: two equal columns on a narrow window, otherwise one row of fixed-width
// tiles that also show their shortcut.
void LedgerScreen::renderQuickActions() {
    const bool narrow = widthClass() == Width::narrow;
    m_quickCaption->setText(narrow ? QStringLiteral("QUICK ACTIONS") : QStringLiteral("POST FINANCIAL TRANSACTIONS"));
    clearLayout(m_quickGrid);
    // A grid layout keeps its columns and their stretch after its items are gone, so the stretch
    // of the last drawing is undone here. Five tiles in a wide row leave a stretch on column 5,
    // which would still take up width in the two-column form.
    for (int c = 0; c < m_quickGrid->columnCount(); ++c) m_quickGrid->setColumnStretch(c, narrow && c < 2 ? 1 : 0);
    // Counts the tiles placed, not the list's entries, so an action held back for want of
    // permission leaves no gap.
    int n = 0;
    for (const QuickAction& a : quickActions()) {
        if (!a.permission.isEmpty() && !m_context.auth().hasPermission(a.permission)) continue;
        auto* tile = new QFrame(m_quickGrid->parentWidget());
        tile->setObjectName(QStringLiteral("quickAction"));
        tile->setProperty("title", a.title);
        theme::setRole(tile, Role::card);
        auto* l = new QVBoxLayout(tile);
        auto* head = new QHBoxLayout;
        // Only actions with a type have a colour and icon in LedgerStyle. The others take the soft
        // ink and the scales, and the type must be tested before it is dereferenced.
        const QColor colour = a.type ? LedgerStyle::typeMeta(*a.type).color : tone::inkSoft;
        head->addWidget(new QLabel(a.type ? LedgerStyle::typeMeta(*a.type).icon : QStringLiteral("⚖"), tile));
        head->addStretch(1);
        if (!narrow) {
            QLabel* hint = plainLabel(a.hint, tile, Role::chip);
            hint->setObjectName(QStringLiteral("hint"));
            head->addWidget(hint);
        }
        l->addLayout(head);
        l->addWidget(plainLabel(a.title, tile, Role::strong, colour));
        l->addWidget(plainLabel(a.subtitle, tile, Role::caption));
        // The tap handler runs long after this loop, so it carries its own copy of the type.
        const std::optional<FinancialTransactionType> type = a.type;
        tile->installEventFilter(new CardTap(tile, [this, type] {
            if (type)
                showTransactionDialog(*type);
            else
                navigateToDues();
        }));
        if (narrow) {
            // Fills row by row: the fourth tile shown has n = 3 and goes to row 1, column 1.
            m_quickGrid->addWidget(tile, n / 2, n % 2);
        } else {
            // Tiles keep one width whatever their text, and the spare room goes to the stretch
            // column set after the loop.
            tile->setFixedWidth(210);
            m_quickGrid->addWidget(tile, 0, n);
        }
        ++n;
    }
    // After the loop n is the first free column. Giving it all the stretch keeps the tiles
    // together at the left.
    if (!narrow) m_quickGrid->setColumnStretch(n, 1);
}

// The eight tools fill four rows of two on a narrow window and two rows of four otherwise.
void LedgerScreen::renderTools() {
    const int columns = widthClass() == Width::narrow ? 2 : 4;
    clearLayout(m_toolsGrid);
    const auto& list = tools();
    for (int i = 0; i < int(list.size()); ++i) {
        auto* card = new QFrame(m_toolsGrid->parentWidget());
        card->setObjectName(QStringLiteral("toolCard"));
        theme::setRole(card, Role::edgeCard);
        auto* h = new QHBoxLayout(card);
        auto* texts = new QVBoxLayout;
        texts->addWidget(plainLabel(list[size_t(i)].title, card, Role::strong));
        texts->addWidget(plainLabel(list[size_t(i)].subtitle, card, Role::caption));
        h->addLayout(texts, 1);
        h->addWidget(new QLabel(QStringLiteral("›"), card));
        // The card remembers its index and not its tool, and openTool checks that index again
        // before using it.
        card->installEventFilter(new CardTap(card, [this, i] { openTool(i); }));
        // Cash Book is index 5, so it lands in row 1, column 1 with four columns and in row 2,
        // column 1 with two.
        m_toolsGrid->addWidget(card, i / columns, i % columns);
    }
}

// ---- where the actions lead ----

void LedgerScreen::showTransactionDialog(FinancialTransactionType type) {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The callback may run after this screen has been destroyed. The QPointer is null by then,
    // where a plain this would dangle.
    QPointer<LedgerScreen> self(this);
    router->push(kTransactionRecordingRoute, TransactionRecordingExtra{type, std::nullopt},
                 [self](std::optional<bool> saved) {
                     // Only an answer of true reloads the ledger. A page left without an answer
                     // gives an empty optional, which counts as not saved.
                     if (self && saved.value_or(false)) self->loadInitialData();
                 });
}

// Pushed without a callback, so coming back from the dues starts no reload from here.
void LedgerScreen::navigateToDues() {
    if (AppRouter* router = AppRouter::of(this)) router->push(QStringLiteral("/dues"));
}

void LedgerScreen::openTool(int index) {
    const auto& list = tools();
    // The negative test has to come before the casts to size_t below, which would turn -1 into a
    // huge index.
    if (index < 0 || index >= int(list.size())) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    const QString& name = list[size_t(index)].screenName;
    // The books' screens are pushed over the page, so each goes back to it.
    static const std::pair<QLatin1String, QWidget* (*)(AppContext&)> books[] = {
        {QLatin1String("ChartOfAccountsScreen"), &makeScreen<ChartOfAccountsScreen>},
        {QLatin1String("JournalScreen"), &makeScreen<JournalScreen>},
        {QLatin1String("TrialBalanceScreen"), &makeScreen<TrialBalanceScreen>},
        {QLatin1String("BalanceSheetScreen"), &makeScreen<BalanceSheetScreen>},
        {QLatin1String("IncomeStatementScreen"), &makeScreen<IncomeStatementScreen>},
        {QLatin1String("CashbookScreen"), &makeScreen<CashbookScreen>},
        {QLatin1String("LedgerAccountScreen"), &makeScreen<LedgerAccountScreen>},
    };
    // The table holds functions, not screens, so only the screen whose name matches is built, and
    // only after a router has been found.
    for (const auto& [screen, make] : books) {
        if (name != screen) continue;
        router->pushScreen(make(m_context));
        return;
    }
    // Expenses are reached by their route, so this name is absent from the table above.
    if (name == QLatin1String("ExpenseListScreen")) {
        router->push(QStringLiteral("/expenses"));
        return;
    }
    // A tool listed without its screen here is the program's fault: it opens nothing.
    qCritical().noquote()
        << QStringLiteral("LedgerScreen: the tool \"%1\" has no screen (%2)").arg(list[size_t(index)].title, name);
}

// The permission is read at each call, and without it nothing opens. The screen is created only
// once there is a router to take it.
void LedgerScreen::openGstReturn() {
    if (!m_context.auth().hasPermission(QStringLiteral("financials_gst_return"))) return;
    if (AppRouter* router = AppRouter::of(this))
        router->pushScreen(new GstReturnScreen(m_context));
}

// The index counts within the transactions now loaded, and one outside them is ignored.
void LedgerScreen::showTransactionDetail(int index) {
    if (index < 0 || index >= int(transactions().size())) return;
    if (AppRouter* router = AppRouter::of(this))
        router->pushScreen(new TransactionDetailScreen(m_context, transactions()[size_t(index)]));
}

// The result says whether the key belongs to this screen. With act false the answer is the same
// but nothing is done, so a caller can ask first. Each case must therefore keep its effects behind
// act.
bool LedgerScreen::handleKey(const QKeyEvent& key, bool act) {
    // Other modifiers, such as the one set for keypad keys, are masked out so that they can't
    // spoil the exact comparisons below. Because these are exact, Ctrl+Alt+R is neither ctrl nor
    // ctrlShift.
    const Qt::KeyboardModifiers mods =
        key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrl = mods == Qt::ControlModifier;
    const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    const auto record = [&](const char* permission, FinancialTransactionType type) {
        // Held at the moment of the key press, or the key does nothing.
        if (act && m_context.auth().hasPermission(QString::fromLatin1(permission))) showTransactionDialog(type);
        // The key is claimed even when the permission is missing, so it isn't passed on to mean
        // something else.
        return true;
    };
    switch (key.key()) {
    case Qt::Key_F5:
        // F5 counts only when pressed alone; with a modifier it is left to others.
        if (mods != Qt::NoModifier) return false;
        if (act) loadInitialData();
        return true;
    case Qt::Key_F:
        if (!ctrl) return false;
        if (act) m_search->setFocus(Qt::ShortcutFocusReason);
        return true;
    case Qt::Key_R:
        // Shift turns a payment into the matching refund, here and under D, as the hints in
        // quickActions show.
        if (ctrl) return record("financials_payment_receipt", FinancialTransactionType::paymentReceived);
        if (ctrlShift) return record("financials_refund_received", FinancialTransactionType::refundReceived);
        return false;
    case Qt::Key_D:
        if (ctrl) return record("financials_payment_made", FinancialTransactionType::paymentMade);
        if (ctrlShift) return record("financials_refund_given", FinancialTransactionType::refundGiven);
        return false;
    case Qt::Key_E:
        if (!ctrlShift) return false;
        // The dues ask for no permission, just as their entry in quickActions names none.
        if (act) navigateToDues();
        return true;
    default: return false;
    }
}

// ---- exports ----

void LedgerScreen::exportPdf() {
    // With nothing to export the method returns before the helper is called, so exportFinished is
    // not emitted either.
    if (transactions().empty()) return;
    // Month names stay English whatever the language of the system.
    const QLocale english(QLocale::English);
    std::vector<QStringList> rows;
    // The cells must follow the order of the headings passed below. A missing reference is left
    // blank here, while the workbook writes N/A.
    for (const FinancialTransaction& t : transactions())
        rows.push_back({english.toString(t.date, QStringLiteral("dd MMM yy")), t.entityName,
                        storedEnumName(t.type).toUpper(), t.referenceNo.value_or(QString()), rupees(t.debitAmount),
                        rupees(t.creditAmount)});
    const QString footer = QStringLiteral("Period: ") + dateSubtitle() +
                           QStringLiteral("  |  Transactions: %1").arg(transactions().size());
    QPointer<LedgerScreen> self(this);
    // The six factors line up with the six headings, the entity having half as much again as the
    // others. The callback goes through self because the screen may be gone when it runs.
    ExportHelper::exportPdf(this, m_context.exportSources(), QStringLiteral("Transaction Ledger"),
                            {QStringLiteral("Date"), QStringLiteral("Entity"), QStringLiteral("Type"),
                             QStringLiteral("Ref No"), QStringLiteral("Debit (Rs.)"), QStringLiteral("Credit (Rs.)")},
                            rows, {1, 1.5, 1, 1, 1, 1}, dateSubtitle(), footer, [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}

void LedgerScreen::exportExcel() {
    if (transactions().empty()) return;
    const QLocale english(QLocale::English);
    std::vector<WorkbookRow> rows;
    // The totals are summed in the same pass that builds the rows, so they cover exactly the rows
    // exported.
    double debit = 0;
    double credit = 0;
    for (const FinancialTransaction& t : transactions()) {
        debit += t.debitAmount;
        credit += t.creditAmount;
        // Nine cells in the order of the nine headings below. Unlike the PDF this row has the time
        // of day, the entity type, the payment mode and the description, and its amounts are
        // passed as numbers.
        rows.push_back({english.toString(t.date, QStringLiteral("dd MMM yyyy HH:mm")), t.entityName,
                        storedEnumName(t.entityType).toUpper(), storedEnumName(t.type).toUpper(),
                        t.referenceNo.value_or(QStringLiteral("N/A")), t.paymentMode, t.debitAmount, t.creditAmount,
                        t.description});
    }
    // The sums are turned into two-decimal text only here, after all the adding, so no rounded
    // text goes into a total.
    const QString summary = QStringLiteral("Period: ") + dateSubtitle() +
                            QStringLiteral("  |  Transactions: %1").arg(transactions().size()) +
                            QStringLiteral("  |  Total Debit: Rs. ") + NumberForms::twoDecimals(debit) +
                            QStringLiteral("  |  Total Credit: Rs. ") + NumberForms::twoDecimals(credit);
    // Guards the signal below in the same way as in exportPdf.
    QPointer<LedgerScreen> self(this);
    ExportHelper::exportExcel(this, m_context.exportSources(), QStringLiteral("Transaction Ledger"),
                              {QStringLiteral("Date"), QStringLiteral("Entity Name"), QStringLiteral("Entity Type"),
                               QStringLiteral("Transaction Type"), QStringLiteral("Reference No"),
                               QStringLiteral("Payment Mode"), QStringLiteral("Debit (Rs.)"),
                               QStringLiteral("Credit (Rs.)"), QStringLiteral("Description")},
                              rows, summary, [self] {
                                  if (self) Q_EMIT self->exportFinished();
                              });
}

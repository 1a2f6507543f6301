/*
 * Builds a form for one journal entry of two or more lines and posts it through the accounting
 * service once debits and credits agree. Input handlers change the entry's fields or m_lines and
 * then call refresh(), which derives totals, hint and button states afresh, so no sum is stored.
 * Row widgets stand for their lines in callbacks, because a line's index shifts when an earlier
 * one is removed. The constructor builds the widgets before it adds the first lines, and then
 * loads the accounts; save() copies the form's values and hands them to runAsync. A failed post
 * brings the form back as it was, a successful one ends the screen.
 */
#include "screens/accounting/manual_journal_entry_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "screens/accounting/account_picker_sheet.h"
#include "screens/accounting/journal_widgets.h"
#include "widgets/access_denied_page.h"
#include "widgets/clear_layout.h"
#include "widgets/day_picker.h"
#include "services/books/accounting_service.h"
#include "services/session/auth_service.h"
#include "services/statements/financial_year.h"
#include "services/statements/statement_format.h"
#include "utils/clock.h"
#include "widgets/loading_pane.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

using JournalWidgets::button;
using JournalWidgets::label;

namespace {

QString rupees(double amount) { return QStringLiteral("₹") + StatementFormat::amount(amount); }

// The kinds of entry, as their chips stand.
struct EntryType {
    // The value kept in m_entryType and passed to the service on posting; text is the chip's
    // caption and name its object name.
    const char* type;
    const char* text;
    const char* name;
};
// The order here is the order of m_typeChips: headerCard() and refresh() walk both by the same
// index with a fixed count of two, so a third kind needs those loops and the chip array widened
// too.
constexpr EntryType kEntryTypes[] = {{"manual", "Manual", "typeManual"}, {"contra", "Contra", "typeContra"}};

// A line's outline: red while it holds both a debit and a credit.
void outlineLine(QWidget* row, bool faulty) {
    // The role is set again in both cases, so a line that has been put right loses its red outline
    // on the next refresh.
    if (faulty)
        theme::setRole(row, Role::card, tone::danger);
    else
        theme::setRole(row, Role::card);
}

} // namespace

double ManualJournalEntryScreen::parseAmount(const QString& text) {
    QString plain = text;
    plain.remove(u',');
    bool ok = false;
    const double value = plain.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

double ManualJournalEntryScreen::Line::dr() const { return parseAmount(debit->text()); }
double ManualJournalEntryScreen::Line::cr() const { return parseAmount(credit->text()); }

// Without the permission the constructor stops after the denial page, so the form's widgets are
// not built, no line is added and no account is read.
ManualJournalEntryScreen::ManualJournalEntryScreen(AppContext& context, QWidget* parent)
    : QWidget(parent),
      m_permitted(context.auth().hasPermission(QStringLiteral("accounting_view"))),
      m_accounting(context.books().accounting()),
      m_clock(context.clock()),
      m_entryDate(context.clock().now()) {
    setObjectName(QStringLiteral("ManualJournalEntryScreen"));
    if (!m_permitted) {
        layOutAccessDenied(this, QStringLiteral("You do not have permission to view accounting records."));
        return;
    }
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildAppBar());
    m_pane = new LoadingPane(this);
    m_pane->setBusyText(QStringLiteral("Loading accounts…"));
    auto* scroll = new QScrollArea(m_pane);
    scroll->setObjectName(QStringLiteral("entryPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(headerCard());
    column->addWidget(linesSection());
    column->addStretch(1);
    scroll->setWidget(page);
    m_pane->setContent(scroll);
    root->addWidget(m_pane, 1);
    // bottomBar() makes the post button refresh() waits for, and linesSection() the layout
    // addLine() puts its rows in, so both have to be built before the first lines are added.
    root->addWidget(bottomBar());

    // A double entry needs at least two sides, so the form starts with two lines; removeLine()
    // never goes below that.
    addLine();
    addLine();
    // The work captures the service pointer rather than the screen, so it touches no widget; the
    // result is handled in the second function, which does.
    AccountingService* service = &m_accounting;
    runAsync(
        this, [service] { return service->getActiveAccounts(); },
        [this](AsyncResult<std::vector<Account>> result) {
            if (result.ok()) {
                m_accounts = std::move(*result.value);
            } else {
                // Without accounts no line can be completed; the user is told why.
                SnackBar::showError(this, result.message());
            }
            // Reached after a failure too, so the form replaces the busy state either way.
            // m_accounts is then still empty and the picker has nothing to offer.
            m_pane->showContent();
            refresh();
        });
    refresh();
}

ManualJournalEntryScreen::~ManualJournalEntryScreen() = default;

// m_pane is null when access was denied, and the screen then counts as not loading.
bool ManualJournalEntryScreen::isLoading() const { return m_pane && m_pane->state() == LoadingPane::State::busy; }

// Opens the screen through the router and tells onClosed whether an entry was posted. Closing
// without a result arrives as an empty optional and is reported as false. An empty onClosed is
// allowed; calling it unchecked would throw.
ManualJournalEntryScreen* ManualJournalEntryScreen::push(AppRouter& router, AppContext& context,
                                                         std::function<void(bool posted)> onClosed) {
    auto* screen = new ManualJournalEntryScreen(context);
    router.pushScreen(screen, [onClosed = std::move(onClosed)](std::optional<bool> posted) {
        if (onClosed) onClosed(posted && *posted);
    });
    return screen;
}

// ---- derived values ----

QString ManualJournalEntryScreen::narration() const { return m_narration->toPlainText(); }

// Summed from the fields' text at each call, so it can't lag behind what is typed; unreadable text
// adds 0.
double ManualJournalEntryScreen::totalDr() const {
    double sum = 0;
    for (const Line& l : m_lines) sum += l.dr();
    return sum;
}

double ManualJournalEntryScreen::totalCr() const {
    double sum = 0;
    for (const Line& l : m_lines) sum += l.cr();
    return sum;
}

// The size of the gap without its direction: debits of 500 against credits of 450 give 50, and so
// does the reverse.
double ManualJournalEntryScreen::diff() const { return std::fabs(totalDr() - totalCr()); }

bool ManualJournalEntryScreen::balanced() const { return diff() < 0.001 && totalDr() > 0; }

// The gate for posting, used by save() and by refresh() for the buttons. Its conditions on
// narration, lines and balance are matched by messages in hint(), so a condition added here needs
// one there, or the button would stay disabled with no reason shown.
bool ManualJournalEntryScreen::canPost() const {
    if (narration().trimmed().isEmpty() || m_lines.size() < 2 || !balanced()) return false;
    for (const Line& l : m_lines)
        if (!l.account || l.isEmpty() || l.bothFilled()) return false;
    return true;
}

// Gives the first thing still missing, in the order the form is filled in; an empty string means
// nothing is left to say. The balance comes last because the gap means little while amounts are
// missing. With debits of 500 and credits of 450 on otherwise complete lines, the text says the
// totals are off by 50.
QString ManualJournalEntryScreen::hint() const {
    if (narration().trimmed().isEmpty()) return QStringLiteral("Enter a narration");
    for (const Line& l : m_lines)
        if (!l.account) return QStringLiteral("Select an account for every line");
    for (const Line& l : m_lines)
        if (l.bothFilled()) return QStringLiteral("Each line must have only Debit OR Credit — not both");
    for (const Line& l : m_lines)
        if (l.isEmpty()) return QStringLiteral("Enter an amount for every line");
    if (balanced()) return {};
    return QStringLiteral("Total Debits must equal Total Credits  (off by ₹") + StatementFormat::amount(diff()) +
           u')';
}

// ---- actions ----

void ManualJournalEntryScreen::addLine() {
    Line line;
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("lineRow"));
    auto* layout = new QHBoxLayout(row);
    auto* cell = new QFrame(row);
    cell->setObjectName(QStringLiteral("accountCell"));
    // renderAccountCell() fills the layout made here and relies on the cell having one.
    new QVBoxLayout(cell);
    JournalWidgets::tappable(cell, [this, row] { pickAccount(indexOfRow(row)); });
    // The stretches 3, 2 and 2 repeat those of the column headings in linesSection(), which keeps
    // the amounts under their captions.
    layout->addWidget(cell, 3);
    const auto amount = [row](const QString& name) {
        auto* field = new QLineEdit(row);
        field->setObjectName(name);
        field->setPlaceholderText(QStringLiteral("0.00"));
        field->setAlignment(Qt::AlignRight);
        return field;
    };
    line.debit = amount(QStringLiteral("debitField"));
    line.credit = amount(QStringLiteral("creditField"));
    layout->addWidget(line.debit, 2);
    layout->addWidget(line.credit, 2);
    line.remove = button<QToolButton>(QStringLiteral("✕"), QStringLiteral("removeLine"), row, this,
                                      [this, row] { removeLine(indexOfRow(row)); });
    layout->addWidget(line.remove);
    QLineEdit* debit = line.debit;
    QLineEdit* credit = line.credit;
    // Each field reports itself first and its opposite second, so amountEdited() can serve both
    // sides.
    connect(debit, &QLineEdit::textChanged, this, [this, debit, credit] { amountEdited(debit, credit); });
    connect(credit, &QLineEdit::textChanged, this, [this, debit, credit] { amountEdited(credit, debit); });
    line.row = row;
    line.accountCell = cell;
    m_lines.push_back(line);
    // Renders the stored copy, so this must follow the push_back; the new line has no account and
    // shows the placeholder.
    renderAccountCell(m_lines.back());
    m_lineRows->addWidget(row);
    refresh();
}

// Clearing the other field fires its own textChanged, which comes back here with the roles
// swapped. The field then reported is empty, so the nested call clears nothing and the exchange
// ends there. For the same reason, deleting an amount leaves the other side as it is.
void ManualJournalEntryScreen::amountEdited(QLineEdit* edited, QLineEdit* other) {
    // A line carries one side only: typing on one side empties the other.
    if (!edited->text().isEmpty() && !other->text().isEmpty()) other->clear();
    refresh();
}

// Ignores the call at two lines, and for an index outside the list, including the -1 that
// indexOfRow() gives for an unknown row.
void ManualJournalEntryScreen::removeLine(int index) {
    if (m_lines.size() <= 2 || index < 0 || index >= int(m_lines.size())) return;
    QWidget* row = m_lines[size_t(index)].row;
    // The line leaves m_lines before its widgets go, so the refresh() below can't reach a row
    // about to be deleted.
    m_lines.erase(m_lines.begin() + index);
    row->hide();
    // The call usually comes from the click of a button inside this row, so deleting the row at
    // once would destroy the sender while its signal is still running. It is hidden now and
    // deleted when control is back in the event loop.
    row->deleteLater();
    refresh();
}

// Finds a row's present index. With three lines, removing the second makes the third row answer 1
// instead of 2. The pointer is compared and not followed, so a row that no longer exists simply
// gives -1.
int ManualJournalEntryScreen::indexOfRow(const QWidget* row) const {
    for (int i = 0; i < int(m_lines.size()); ++i)
        if (m_lines[size_t(i)].row == row) return i;
    return -1;
}

// Any other type is ignored, so the entry keeps the kind it had and one chip stays marked.
void ManualJournalEntryScreen::setEntryType(const QString& type) {
    if (type != QLatin1String("manual") && type != QLatin1String("contra")) return;
    m_entryType = type;
    refresh();
}

// Stores a copy of the account, and redraws this cell itself because refresh() doesn't touch the
// account cells.
void ManualJournalEntryScreen::setAccount(int index, const Account& account) {
    if (index < 0 || index >= int(m_lines.size())) return;
    m_lines[size_t(index)].account = account;
    renderAccountCell(m_lines[size_t(index)]);
    refresh();
}

std::vector<Account> ManualJournalEntryScreen::pickable() const {
    if (m_entryType != QLatin1String("contra")) return m_accounts;
    // A contra moves money between the shop's cash and its bank: only those accounts (and the
    // accounts kept under them) can stand on its lines.
    QStringList money;
    // The parents' ids are gathered in a first pass, so an account is found even when it stands
    // before its parent in the list. The match goes one level down: an account whose parent is
    // itself a child of 1001 is left out.
    for (const Account& a : m_accounts)
        if (a.accountCode == QLatin1String("1001") || a.accountCode == QLatin1String("1002")) money << a.accountId;
    std::vector<Account> out;
    for (const Account& a : m_accounts)
        if (money.contains(a.accountId) || (a.parentAccountId && money.contains(*a.parentAccountId))) out.push_back(a);
    return out;
}

// Returns the opened sheet, or null while the accounts load, for an index out of range, or when a
// picker is already showing.
AccountPickerSheet* ManualJournalEntryScreen::pickAccount(int index) {
    if (isLoading() || index < 0 || index >= int(m_lines.size()) || (m_picker && m_picker->isVisible())) return nullptr;
    auto* sheet = new AccountPickerSheet(pickable(), m_lines[size_t(index)].account, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = sheet;
    QWidget* row = m_lines[size_t(index)].row;
    // The line is looked up again when the choice arrives. If its row has been removed by then,
    // the index is -1 and setAccount() drops the choice.
    connect(sheet, &AccountPickerSheet::chosen, this, [this, row](const Account& a) { setAccount(indexOfRow(row), a); });
    sheet->open();
    return sheet;
}

// Today's date is taken from the clock at each opening, not from when the screen was built, so it
// stays right on a form left open past midnight.
void ManualJournalEntryScreen::openDatePicker() {
    pickDay(this, {QString(), kFirstDay, m_clock.now().date(), m_entryDate.date(), true},
            [this](const QDate& day) { pickDate(day); });
}

void ManualJournalEntryScreen::pickDate(const QDate& day) {
    if (!day.isValid()) return;
    // A picked day is stored as its midnight, local time, whereas the date the form starts with
    // carries the time of opening.
    m_entryDate = QDateTime(day, QTime(0, 0));
    refresh();
}

void ManualJournalEntryScreen::save() {
    // Checked here as well as through the disabled buttons, since save() can be called directly;
    // m_saving stops a second call from posting the entry twice.
    if (!canPost() || m_saving) return;
    m_saving = true;
    refresh();
    std::vector<JournalEntryLine> lines;
    // Read once, so the lines of one entry are all created with the same moment.
    const QDateTime now = m_clock.now();
    for (const Line& l : m_lines) {
        JournalEntryLine line(now);
        // The account can be read without a check because canPost() has refused an entry with a
        // line lacking one.
        line.accountId = l.account->accountId;
        line.accountName = l.account->accountName;
        line.debitAmount = l.dr();
        line.creditAmount = l.cr();
        lines.push_back(line);
    }
    AccountingService* service = &m_accounting;
    // Date, narration and type are copied like the lines, so edits made while the post is running
    // can't change what is sent.
    const QDateTime date = m_entryDate;
    const QString narrationText = narration().trimmed();
    const QString type = m_entryType;
    runAsync(
        this, [service, date, lines, narrationText, type] { service->postManualEntry(date, lines, narrationText, type); },
        [this](AsyncResult<void> result) {
            if (result.ok()) {
                // The screen stays busy until it is gone.
                finish(true);
                return;
            }
            // Cleared before refresh(), which would otherwise leave the buttons in their posting
            // state. The form's contents were not touched, so the user can correct them or try
            // again.
            m_saving = false;
            refresh();
            SnackBar::showError(this, QStringLiteral("Failed to post: ") + result.message());
            Q_EMIT saveFailed();
        });
}

// ---- building ----

QWidget* ManualJournalEntryScreen::buildAppBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("appBar"));
    theme::setRole(bar, Role::toneBar, tone::teal);
    auto* row = new QHBoxLayout(bar);
    row->addWidget(button<QToolButton>(QStringLiteral("✕"), QStringLiteral("closeButton"), bar, this, [this] {
        // Leaving is asked of the router instead of closing the widget; when the screen stands
        // under no router the button does nothing.
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    }));
    auto* titles = new QVBoxLayout;
    titles->addWidget(label(QStringLiteral("New Journal Entry"), QStringLiteral("title"), bar,
                            Role::title));
    titles->addWidget(label(QStringLiteral("Double-entry bookkeeping"), QStringLiteral("subtitle"), bar,
                            Role::caption));
    row->addLayout(titles, 1);
    m_postBusy = label(QStringLiteral("Posting…"), QStringLiteral("postBusy"), bar);
    // Takes the place of the POST action during a save; refresh() shows one of the two at a time.
    m_postBusy->hide();
    row->addWidget(m_postBusy);
    m_postAction =
        button(QStringLiteral("✓ POST"), QStringLiteral("postAction"), bar, this, &ManualJournalEntryScreen::save);
    theme::setRole(m_postAction, Role::textButton, tone::surface);
    row->addWidget(m_postAction);
    return bar;
}

QWidget* ManualJournalEntryScreen::headerCard() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("headerCard"));
    theme::setRole(card, Role::card);
    auto* column = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    m_dateTile = button(QString(), QStringLiteral("dateTile"), card, this, &ManualJournalEntryScreen::openDatePicker);
    m_dateTile->setMinimumWidth(160);
    top->addWidget(m_dateTile);
    top->addStretch(1);
    for (int i = 0; i < 2; ++i) {
        const EntryType& t = kEntryTypes[i];
        // The captured type points at a string literal from kEntryTypes, which lives as long as
        // the program, so the callback may hold it without a copy.
        m_typeChips[i] = button(QLatin1String(t.text), QLatin1String(t.name), card, this,
                                [this, type = QLatin1String(t.type)] { setEntryType(type); });
        top->addWidget(m_typeChips[i]);
    }
    column->addLayout(top);
    column->addWidget(
        label(QStringLiteral("Narration *"), QStringLiteral("narrationLabel"), card, Role::caption));
    m_narration = new QPlainTextEdit(card);
    m_narration->setObjectName(QStringLiteral("narrationField"));
    m_narration->setPlaceholderText(QStringLiteral("Describe the purpose of this entry…"));
    // Tab moves on to the next field instead of putting a tab character in the narration.
    m_narration->setTabChangesFocus(true);
    // Room for two lines of text plus 16 pixels for the edges: a line spacing of 17 gives 50.
    m_narration->setFixedHeight(m_narration->fontMetrics().lineSpacing() * 2 + 16);
    // The narration takes part in both canPost() and hint(), so each keystroke has to refresh. A
    // refresh before the post button exists returns at once.
    connect(m_narration, &QPlainTextEdit::textChanged, this, &ManualJournalEntryScreen::refresh);
    column->addWidget(m_narration);
    return card;
}

QWidget* ManualJournalEntryScreen::linesSection() {
    auto* section = new QFrame;
    section->setObjectName(QStringLiteral("linesSection"));
    auto* column = new QVBoxLayout(section);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(label(QStringLiteral("Journal Lines"), QStringLiteral("linesTitle"), section,
                              Role::strong),
                        1);
    m_lineCount = label(QString(), QStringLiteral("lineCount"), section, Role::muted);
    titleRow->addWidget(m_lineCount);
    column->addLayout(titleRow);
    auto* head = new QHBoxLayout;
    head->addWidget(label(QStringLiteral("Account"), QStringLiteral("linesHead"), section, Role::overline), 3);
    auto* dr = label(QStringLiteral("Debit (₹)"), QStringLiteral("linesHead"), section, Role::overline);
    dr->setAlignment(Qt::AlignRight);
    head->addWidget(dr, 2);
    auto* cr = label(QStringLiteral("Credit (₹)"), QStringLiteral("linesHead"), section, Role::overline);
    cr->setAlignment(Qt::AlignRight);
    head->addWidget(cr, 2);
    // Stands in for the remove button at the end of each row, which has no heading of its own.
    head->addSpacing(32);
    column->addLayout(head);
    // Starts empty; addLine() puts the rows here, which keeps them above the "+ Add Line" button.
    m_lineRows = new QVBoxLayout;
    column->addLayout(m_lineRows);
    column->addWidget(button(QStringLiteral("+ Add Line"), QStringLiteral("addLine"), section, this,
                             &ManualJournalEntryScreen::addLine),
                      0, Qt::AlignLeft);
    return section;
}

QWidget* ManualJournalEntryScreen::bottomBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    theme::setRole(bar, Role::footerBar);
    auto* column = new QVBoxLayout(bar);
    auto* tiles = new QHBoxLayout;
    // The order is that of the figures in refresh(), which fills m_tiles by index. The second text
    // is the value label's object name and the stem for the others: "tileDebit" also gives
    // "tileDebitTile" and "tileDebitCaption".
    const std::pair<const char*, const char*> kinds[] = {
        {"Total Debit", "tileDebit"}, {"Total Credit", "tileCredit"}, {"Difference", "tileBalance"}};
    for (int i = 0; i < 3; ++i) {
        const QString name = QLatin1String(kinds[i].second);
        auto* f = new QFrame(bar);
        f->setObjectName(name + QStringLiteral("Tile"));
        auto* c = new QVBoxLayout(f);
        QLabel* caption = label(QLatin1String(kinds[i].first), name + QStringLiteral("Caption"), f, Role::caption);
        c->addWidget(caption);
        if (i == 2) m_tileBalanceCaption = caption; // "Difference" or "Balanced"
        m_tiles[i] = label(QString(), name, f, Role::strong);
        c->addWidget(m_tiles[i]);
        tiles->addWidget(f, 1);
    }
    column->addLayout(tiles);
    m_hint = label(QString(), QStringLiteral("hint"), bar, Role::caption, tone::warning);
    column->addWidget(m_hint);
    m_postButton = button(QStringLiteral("Post Journal Entry"), QStringLiteral("postButton"), bar, this,
                          &ManualJournalEntryScreen::save);
    theme::setRole(m_postButton, Role::primaryAction, tone::teal);
    column->addWidget(m_postButton);
    return bar;
}

// Empties the cell and builds it anew, so switching between placeholder and account, or from one
// account to another, leaves no old label behind.
void ManualJournalEntryScreen::renderAccountCell(Line& line) {
    QLayout* layout = line.accountCell->layout();
    clearLayout(layout);
    if (!line.account) {
        layout->addWidget(label(QStringLiteral("Select account"), QStringLiteral("accountPlaceholder"),
                                line.accountCell, Role::faint));
        return;
    }
    const QColor colour = AccountPickerSheet::typeColour(line.account->accountType);
    layout->addWidget(label(line.account->accountName, QStringLiteral("accountName"), line.accountCell,
                            Role::strong, colour));
    layout->addWidget(label(line.account->accountCode + QStringLiteral(" · ") + line.account->accountType,
                            QStringLiteral("accountMeta"), line.accountCell, Role::caption));
}

// Brings everything but the account cells in line with the entry's present state. It is safe to
// repeat, since it sets the widgets from fresh values and changes nothing in the entry.
void ManualJournalEntryScreen::refresh() {
    if (!m_narration || !m_postButton) return; // still being built
    m_dateTile->setText(QStringLiteral("Date\n") + FinancialYear::longDay(m_entryDate.date()));
    // The entry type in force is filled in the journal's teal, the other outlined in it.
    for (int i = 0; i < 2; ++i)
        JournalWidgets::markChip(m_typeChips[i], m_entryType == QLatin1String(kEntryTypes[i].type), tone::teal);
    m_lineCount->setText(QString::number(m_lines.size()) + QStringLiteral(" lines"));
    for (const Line& l : m_lines) {
        // The same limit as in removeLine(), shown on the buttons: with two lines they are
        // disabled, and a third enables them all.
        l.remove->setEnabled(m_lines.size() > 2);
        outlineLine(l.row, l.bothFilled());
    }
    const bool even = balanced();
    // Debits of 500 and 250 against a credit of 700 show 750, 700 and a difference of 50; once the
    // credit is 750 the last tile turns to the tick.
    const QString figures[] = {rupees(totalDr()), rupees(totalCr()), even ? QStringLiteral("✓") : rupees(diff())};
    for (int i = 0; i < 3; ++i) m_tiles[i]->setText(figures[i]);
    m_tileBalanceCaption->setText(even ? QStringLiteral("Balanced") : QStringLiteral("Difference"));
    theme::setRole(m_tiles[2], Role::strong, even ? tone::success : tone::warning);
    const QString h = hint();
    m_hint->setText(h.isEmpty() ? QString() : QStringLiteral("ⓘ ") + h);
    m_hint->setVisible(!h.isEmpty());
    // Both post buttons take their state from this one value, so they can't disagree; it is false
    // for the whole of a save.
    const bool postable = canPost() && !m_saving;
    m_postAction->setVisible(!m_saving);
    m_postAction->setEnabled(postable);
    m_postBusy->setVisible(m_saving);
    m_postButton->setEnabled(postable);
    m_postButton->setText(m_saving ? QStringLiteral("Posting…") : QStringLiteral("Post Journal Entry"));
}

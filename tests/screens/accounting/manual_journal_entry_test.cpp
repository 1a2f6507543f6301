// Posting by hand: the checks and hints as an entry is typed, the post and its failure, the right it
// needs, and the account picker.

#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "support/named_child.h"
#include "journal_fixture.h"
#include "providers/demo_shop_seeder.h"
#include "services/books/journal_bridge_service.h"
#include "screens/accounting/account_picker_sheet.h"
#include "screens/accounting/manual_journal_entry_screen.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"

namespace journal_screens {
namespace {

using Line = ManualJournalEntryScreen::Line;

// Drives the manual entry screen through the widgets a user touches and then checks what reached
// the journal. A test signs in, opens the entry screen from the journal and waits for its accounts
// before it fills any line. The lines answer with a hint, the totals in the tiles and the state of
// two post buttons. A post that succeeds returns to the journal, whose reload shows the stored
// entry, while one that fails stays on the entry. Work on the database goes through onWorker, and
// the event loop has to run before the end of a load or a post can be seen.
class ManualEntryTest : public JournalTest {
protected:
    // The journal over the database, and the entry screen opened from it with its accounts read.
    ManualJournalEntryScreen* openEntry(JournalScreen** journal = nullptr) {
        // The caller's pointer is set before the null check, so it holds null, not an old value,
        // when the journal did not open.
        JournalScreen* screen = open();
        if (journal) *journal = screen;
        if (!screen) return nullptr;
        auto* entry = screen->openNewEntry();
        // EXPECT stands here because ASSERT returns without a value and cannot be used in a
        // function that returns one. A null can therefore reach the caller, and each test asserts
        // the result before using it.
        EXPECT_TRUE(entry);
        if (entry) {
            EXPECT_TRUE(processEventsUntil([&] { return !entry->isLoading(); }));
        }
        return entry;
    }
    static void type(QLineEdit* field, const QString& text) {
        // keyClicks inserts at the cursor and keeps what is there, so without the clear a second
        // amount would join the first: "90" after "100" would read "10090".
        field->clear();
        QTest::keyClicks(field, text);
    }
    static QString tile(ManualJournalEntryScreen* s, const char* name) {
        // Fails hard on a wrong name: the label found is used without a null check, so a renamed
        // tile crashes the test instead of failing one expectation.
        return s->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    static bool postEnabled(ManualJournalEntryScreen* s) {
        // True when both buttons can be pressed. A false result says that at least one is
        // disabled, not that both are; a test that needs both disabled has to ask each by itself.
        return s->findChild<QPushButton*>(QStringLiteral("postButton"))->isEnabled() &&
               s->findChild<QPushButton*>(QStringLiteral("postAction"))->isEnabled();
    }
    // A narration and the two lines on those accounts with those amounts typed as text.
    void fill(ManualJournalEntryScreen* s, const char* dr, const char* cr) {
        s->findChild<QPlainTextEdit*>(QStringLiteral("narrationField"))->setPlainText(QStringLiteral("Cash to bank"));
        s->setAccount(0, accountByCode("1002"));
        s->setAccount(1, accountByCode("1001"));
        type(s->lines()[0].debit, QString::fromUtf8(dr));
        type(s->lines()[1].credit, QString::fromUtf8(cr));
    }
};

TEST(ManualEntryAmounts, CommasGoAndWhatIsNoNumberCountsZero) {
    // Commas are dropped wherever they stand, so "1,00,000.25" with Indian grouping reads
    // 100000.25 just as a western grouping would. "nan" and "inf" need their own rule because Qt's
    // number parsing accepts both words, and a NaN in a total would make each comparison with it
    // false. A minus sign survives: "-5" stays -5, so parsing alone does not keep negative amounts
    // out.
    const std::pair<const char*, double> cases[] = {
        {"1,000", 1000}, {" 12.5 ", 12.5}, {"1,00,000.25", 100000.25}, {"abc", 0}, {"", 0}, {"nan", 0}, {"inf", 0},
        {"-5", -5},
    };
    // Exact equality is fair here, since each expected value, 12.5 and 100000.25 included, has an
    // exact binary form.
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ManualJournalEntryScreen::parseAmount(QString::fromUtf8(text)), value) << text;
}

TEST_F(ManualEntryTest, ANewEntryWaitsForItsNarrationAndHintsTheFirstRuleUnmet) {
    signIn();
    ManualJournalEntryScreen* s = openEntry();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->lines().size(), 2u);
    // A fresh line has no account, yet the hint speaks of the narration: the rules are tried in a
    // fixed order and the first one broken is the one shown.
    EXPECT_FALSE(s->lines()[0].account);
    EXPECT_EQ(s->hint(), QStringLiteral("Enter a narration"));
    EXPECT_EQ(tile(s, "tileDebit"), QStringLiteral("₹0.00"));
    EXPECT_EQ(tile(s, "tileCredit"), QStringLiteral("₹0.00"));
    // Zero against zero is not called balanced. The caption stays "Difference" on an empty entry,
    // although the difference is 0.00.
    EXPECT_EQ(tile(s, "tileBalanceCaption"), QStringLiteral("Difference"));
    EXPECT_EQ(tile(s, "tileBalance"), QStringLiteral("₹0.00"));
    // Each button is asked by itself, because postEnabled would also be false with just one of
    // them disabled.
    EXPECT_FALSE(s->findChild<QPushButton*>(QStringLiteral("postButton"))->isEnabled());
    EXPECT_FALSE(s->findChild<QPushButton*>(QStringLiteral("postAction"))->isEnabled());
    EXPECT_EQ(s->entryDate(), at(2026, 12, 14));
    EXPECT_EQ(s->accounts().size(), 25u);

    // Each rule in its turn.
    s->findChild<QPlainTextEdit*>(QStringLiteral("narrationField"))->setPlainText(QStringLiteral("  "));
    // A narration of blanks counts as none, so the hint does not move on to the accounts.
    EXPECT_EQ(s->hint(), QStringLiteral("Enter a narration"));
    s->findChild<QPlainTextEdit*>(QStringLiteral("narrationField"))->setPlainText(QStringLiteral("Deposit"));
    EXPECT_EQ(s->hint(), QStringLiteral("Select an account for every line"));
    s->setAccount(0, accountByCode("1002"));
    s->setAccount(1, accountByCode("1001"));
    EXPECT_EQ(s->hint(), QStringLiteral("Enter an amount for every line"));
    // Text that is no number counts as 0, and a line with 0 on both sides has no amount yet, so
    // the hint stays where it was with both fields filled in.
    type(s->lines()[0].debit, QStringLiteral("abc"));
    type(s->lines()[1].credit, QStringLiteral("xyz"));
    EXPECT_EQ(s->hint(), QStringLiteral("Enter an amount for every line"));
    type(s->lines()[0].debit, QStringLiteral("100"));
    type(s->lines()[1].credit, QStringLiteral("90"));
    // 100 debit less 90 credit leaves 10, given both in the hint and in the balance tile. This
    // rule is reached once narration, accounts and amounts have passed.
    EXPECT_EQ(s->hint(), QStringLiteral("Total Debits must equal Total Credits  (off by ₹10.00)"));
    EXPECT_EQ(tile(s, "tileBalance"), QStringLiteral("₹10.00"));
    EXPECT_FALSE(postEnabled(s));

    // The other side of a line empties as one side is typed.
    type(s->lines()[1].debit, QStringLiteral("50"));
    // The credit held 90 from the step before; typing 50 as the debit of the same line has emptied
    // it.
    EXPECT_TRUE(s->lines()[1].credit->text().isEmpty());
    type(s->lines()[1].credit, QStringLiteral("50"));
    EXPECT_TRUE(s->lines()[1].debit->text().isEmpty());
    // Emptying the debit is itself a change of a field. If it were handled like typing, it would
    // wipe the credit just entered, so the 50 must still be there.
    EXPECT_EQ(s->lines()[1].credit->text(), QStringLiteral("50"));
    // Both sides can still be set by other means; the line is then refused.
    {
        // setText emits textChanged, and the blocker keeps that from the screen, so the credit of
        // 50 is not emptied in answer. Without it the line could not be brought to hold both
        // sides.
        const QSignalBlocker block(s->lines()[1].debit);
        s->lines()[1].debit->setText(QStringLiteral("5"));
    }
    EXPECT_TRUE(s->lines()[1].bothFilled());
    // The totals are now 105 debit and 50 credit, so the entry is out of balance as well. The hint
    // names the doubled line, which shows that this rule comes before the balance. As the signal
    // was blocked, hint() must read the fields when it is called.
    EXPECT_EQ(s->hint(), QStringLiteral("Each line must have only Debit OR Credit — not both"));
    EXPECT_FALSE(s->canPost());
}

TEST_F(ManualEntryTest, GroupedAndPlainAmountsBalanceAndOnlyExtraLinesCanBeRemoved) {
    signIn();
    ManualJournalEntryScreen* s = openEntry();
    ASSERT_TRUE(s);
    fill(s, "1,000", "1000");
    EXPECT_EQ(tile(s, "tileDebit"), QStringLiteral("₹1,000.00"));
    EXPECT_EQ(tile(s, "tileCredit"), QStringLiteral("₹1,000.00"));
    // Caption and value are joined so that one comparison covers both labels: together they give
    // the word and the tick, in place of "Difference" and an amount.
    EXPECT_EQ(tile(s, "tileBalanceCaption") + u' ' + tile(s, "tileBalance"), QStringLiteral("Balanced ✓"));
    EXPECT_EQ(s->hint(), QString());
    // isVisibleTo asks whether the label would show if the screen did, so the answer does not
    // depend on the window being on display. An empty hint hides its label.
    EXPECT_FALSE(s->findChild<QLabel*>(QStringLiteral("hint"))->isVisibleTo(s));
    EXPECT_TRUE(postEnabled(s));
    // The totals now differ by 0.0004. Balance is judged with a tolerance and not by exact
    // equality, so a remainder far below a paisa does not stop a post.
    type(s->lines()[0].debit, QStringLiteral("1000.0004"));
    EXPECT_TRUE(s->balanced());
    EXPECT_TRUE(s->canPost());

    const auto removable = [s] {
        int n = 0;
        // Adds each enabled flag as 0 or 1, which gives the number of lines that could be removed
        // now.
        for (const Line& l : s->lines()) n += l.remove->isEnabled();
        return n;
    };
    EXPECT_EQ(removable(), 0);
    s->findChild<QPushButton*>(QStringLiteral("addLine"))->click();
    ASSERT_EQ(s->lines().size(), 3u);
    // With three lines, each of them can go, the first two included; at two lines none can. The
    // rule is about the number left, not about which line was added.
    EXPECT_EQ(removable(), 3);
    // The new line has no account, so an entry that could be posted a moment ago falls back to the
    // account rule.
    EXPECT_EQ(s->hint(), QStringLiteral("Select an account for every line"));
    s->lines()[2].remove->click();
    ASSERT_EQ(s->lines().size(), 2u);
    EXPECT_EQ(removable(), 0);
    // Calls the method past the disabled button: removeLine itself refuses to go below two lines,
    // so the rule does not rest on the button's state.
    s->removeLine(0);
    EXPECT_EQ(s->lines().size(), 2u);
    EXPECT_TRUE(s->canPost());

    // A chosen date starts at midnight.
    s->pickDate(QDate(2026, 12, 2));
    EXPECT_EQ(s->entryDate(), at(2026, 12, 2, 0));
}

// The date tile opens a calendar from the first day the books take to today, on the entry's day;
// OK takes the day chosen, Cancel keeps the one before.
TEST_F(ManualEntryTest, TheDateTileOpensACalendarBoundedByTheBooksAndToday) {
    signIn();
    ManualJournalEntryScreen* s = openEntry();
    ASSERT_TRUE(s);
    const auto openCalendar = [&]() -> QCalendarWidget* {
        // The click returns while the dialog is still open, so the dialog does not run an event
        // loop of its own. That is what lets the test find the calendar and act on it next.
        s->findChild<QPushButton*>(QStringLiteral("dateTile"))->click();
        auto* dialog = s->findChild<QDialog*>(QStringLiteral("datePicker"));
        return dialog ? dialog->findChild<QCalendarWidget*>() : nullptr;
    };
    QCalendarWidget* calendar = openCalendar();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), ManualJournalEntryScreen::kFirstDay);
    EXPECT_EQ(calendar->maximumDate(), QDate(2026, 12, 14));
    // The day selected at first is the entry's own, today on a new entry; the second opening below
    // starts on 30 November for the same reason.
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 12, 14));
    calendar->setSelectedDate(QDate(2026, 11, 30));
    // window() climbs from the calendar to the top-level widget that holds it, which is the
    // dialog. The cast is unchecked and relies on the calendar having been found inside that
    // QDialog.
    static_cast<QDialog*>(calendar->window())->accept();
    EXPECT_EQ(s->entryDate(), at(2026, 11, 30, 0));
    EXPECT_EQ(s->findChild<QPushButton*>(QStringLiteral("dateTile"))->text(), QStringLiteral("Date\n30 Nov 2026"));
    // A closed dialog remains a child of the screen until it is deleted. Without this wait, the
    // next lookup by name could return the old dialog and its calendar.
    ASSERT_TRUE(processEventsUntil([&] { return !s->findChild<QDialog*>(QStringLiteral("datePicker")); }));

    calendar = openCalendar();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 11, 30));
    // Selecting a day changes the calendar alone. The entry takes it on accept, so after the
    // reject it still holds 30 November.
    calendar->setSelectedDate(QDate(2026, 1, 5));
    static_cast<QDialog*>(calendar->window())->reject();
    EXPECT_EQ(s->entryDate(), at(2026, 11, 30, 0));
}

TEST_F(ManualEntryTest, APostedContraIsStoredWithoutReferenceAndTheJournalListsIt) {
    signIn();
    JournalScreen* journal = nullptr;
    ManualJournalEntryScreen* s = openEntry(&journal);
    ASSERT_TRUE(s);
    fill(s, "500", "500");
    s->findChild<QPushButton*>(QStringLiteral("typeContra"))->click();
    EXPECT_EQ(s->entryType(), QStringLiteral("contra"));
    // Taken before the press, so the reload that follows the post can be told from the loads the
    // journal has already made.
    const int loads = journal->loadsEnded();
    s->findChild<QPushButton*>(QStringLiteral("postAction"))->click();
    // The saving state is set within the click itself, before any event is processed, which is
    // what gives a second press something to be refused by.
    EXPECT_TRUE(s->isSaving());
    EXPECT_EQ(s->findChild<QPushButton*>(QStringLiteral("postButton"))->text(), QStringLiteral("Posting…"));
    // A second press while posting does nothing.
    s->save();
    // Once the journal is the current screen the entry screen has been left, so the checks from
    // here on read the journal and no longer use s.
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == journal; }));
    ASSERT_TRUE(waitLoaded(journal, loads + 1));

    // One entry, although save() ran twice: the second call did not post again.
    ASSERT_EQ(journal->entries().size(), 1u);
    const JournalEntry& e = journal->entries()[0];
    EXPECT_EQ(e.referenceType, QStringLiteral("contra"));
    EXPECT_EQ(e.referenceId, std::nullopt);
    EXPECT_EQ(e.narration, QStringLiteral("Cash to bank"));
    EXPECT_EQ(e.entryDate, at(2026, 12, 14));
    ASSERT_EQ(e.lines.size(), 2u);
    for (std::size_t i = 0; i < e.lines.size(); ++i) {
        // Sort orders count from 0 in the order of the lines on the screen, and the line ids
        // follow them: an entry with id E has the lines E-L0 and E-L1.
        EXPECT_EQ(e.lines[i].sortOrder, qint64(i));
        EXPECT_EQ(e.lines[i].lineId, e.entryId + QStringLiteral("-L") + QString::number(i));
    }
    EXPECT_EQ(e.lines[0].accountName, QStringLiteral("Bank Account"));
    EXPECT_EQ(e.lines[0].debitAmount, 500);
    EXPECT_EQ(e.lines[1].creditAmount, 500);
    EXPECT_EQ(painted(journal, QStringLiteral("typeBadge")), QStringList{"⇄ Contra"});
    EXPECT_EQ(text(journal, QStringLiteral("balanceBadge")), QStringLiteral("✓ Balanced"));
}

TEST_F(ManualEntryTest, AFailedPostSaysWhyAndKeepsTheEntryAsTyped) {
    signIn();
    ManualJournalEntryScreen* s = openEntry();
    ASSERT_TRUE(s);
    fill(s, "250", "250");
    // The trigger makes the database refuse the insert into journal_entries, so the post passes
    // the screen's own checks and fails at the store. It is created through the worker, like the
    // other database work here.
    onWorker([&] {
        db().connection().execute(QStringLiteral(
            "CREATE TRIGGER refuse_entries BEFORE INSERT ON journal_entries BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    });
    bool failed = false;
    // Connected before save() so that the signal cannot be missed. The flag is what the wait below
    // turns on.
    QObject::connect(s, &ManualJournalEntryScreen::saveFailed, [&] { failed = true; });
    s->save();
    ASSERT_TRUE(processEventsUntil([&] { return failed; }));
    EXPECT_EQ(router->currentScreen(), s);
    EXPECT_FALSE(s->isSaving());
    SnackBar* bar = SnackBar::current(s);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::error);
    // Just the prefix is compared, because the rest is the error's own text.
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Failed to post: "))) << qPrintable(bar->text());
    EXPECT_EQ(s->lines()[0].debit->text(), QStringLiteral("250"));
    EXPECT_EQ(s->lines()[1].account->accountCode, QStringLiteral("1001"));
    EXPECT_TRUE(postEnabled(s));
    // The range runs from 2020 to 2027, wide enough to take in the entry's date of 14 December
    // 2026, so an empty result means that no entry was stored.
    EXPECT_TRUE(onWorker([&] { return accounting().getJournalEntriesBetween(at(2020, 1, 1), at(2027, 1, 1)); }).empty());
}

TEST_F(ManualEntryTest, WithoutAccountingManageThereIsNoNewEntryAndTheServiceRefuses) {
    // This user may view the accounts but not manage them. The right is then tested at two levels:
    // the screen hides its button and opens nothing, and the service refuses a call made directly
    // to it.
    signIn(QStringLiteral("cashier"), {QStringLiteral("accounting_view")});
    JournalScreen* journal = open();
    ASSERT_TRUE(journal);
    EXPECT_FALSE(journal->findChild<QPushButton*>(QStringLiteral("newEntry"))->isVisible());
    EXPECT_EQ(journal->openNewEntry(), nullptr);
    const Account cash = accountByCode("1001");
    const Account bank = accountByCode("1002");
    const QString refused = onWorker([&] {
        // The two lines balance at 10 against 10 on real accounts, so the refusal comes from the
        // missing right and not from a rule about the lines.
        std::vector<JournalEntryLine> lines(2, JournalEntryLine(at(2026, 12, 14)));
        lines[0].accountId = bank.accountId;
        lines[0].debitAmount = 10;
        lines[1].accountId = cash.accountId;
        lines[1].creditAmount = 10;
        // The exception is caught on the worker and brought back as text. An empty string means
        // that the post went through, and it fails the comparison below.
        try {
            accounting().postManualEntry(at(2026, 12, 14), lines, QStringLiteral("x"), QStringLiteral("manual"));
            return QString();
        } catch (const AppException& e) {
            return e.message();
        }
    });
    EXPECT_EQ(refused, QStringLiteral("You do not have permission to perform this action."));
}

// The demo shop's bills, and a contra typed and posted as a user does it, through the picker.
// The painted list of the sheet, and the rows of it that show an account (not a type's heading).
PaintedRows::ListView* pickerList(const AccountPickerSheet* sheet) {
    return sheet->findChild<PaintedRows::ListView*>(QStringLiteral("accountList"));
}
// Gives the row numbers in the order drawn, and none when the list is absent or hidden. The hidden
// case matters because the sheet swaps the list for a "No accounts found" label, and rows left in
// the model are then not on screen.
std::vector<int> accountRows(const AccountPickerSheet* sheet) {
    std::vector<int> out;
    const PaintedRows::ListView* list = pickerList(sheet);
    for (int r = 0; list && list->isVisible() && r < list->model()->rowCount(); ++r)
        if (!list->rowAt(r).text(QStringLiteral("accountName")).isEmpty()) out.push_back(r);
    return out;
}
// A click where the first account row is drawn, as the user taps it.
bool clickFirstAccount(const AccountPickerSheet* sheet) {
    const std::vector<int> rows = accountRows(sheet);
    if (rows.empty()) return false;
    PaintedRows::ListView* list = pickerList(sheet);
    // visualRect answers in the viewport's coordinates, so the click has to go to the viewport and
    // not to the list itself. The first account is usually row 1, below the heading in row 0.
    const QRect at = list->visualRect(list->model()->index(rows.front(), 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
    return true;
}

TEST_F(ManualEntryTest, TheDemoBillsAreListedAndATypedContraJoinsThemBalanced) {
    signIn();
    ASSERT_TRUE(onWorker([&] {
        const bool seeded = DemoShopSeeder(ctx()).seedIfEmpty();
        // Bills reach the journal through postings that run on their own. Waiting for them here
        // keeps the count taken below from growing by itself later.
        ctx().books().journalBridge().waitForPostings();
        return seeded;
    }));
    JournalScreen* journal = nullptr;
    ManualJournalEntryScreen* s = openEntry(&journal);
    ASSERT_TRUE(s);
    int sales = 0;
    // Adds 1 for each entry made from an invoice, to show that the seeded bills are really in the
    // list.
    for (const JournalEntry& e : journal->entries()) sales += e.referenceType == QLatin1String("invoice");
    EXPECT_GT(sales, 0);
    const std::size_t before = journal->entries().size();

    s->findChild<QPushButton*>(QStringLiteral("typeContra"))->click();
    QTest::keyClicks(s->findChild<QPlainTextEdit*>(QStringLiteral("narrationField")), QStringLiteral("Cash to bank"));
    // By mouse, then from the keyboard alone.
    const auto pick = [&](int line, const QString& query, bool keys) {
        // The ASSERTs in this lambda leave the lambda and not the test, so a failed pick shows up
        // again when the accounts are checked after both picks.
        QWidget* cell = s->lines()[size_t(line)].accountCell;
        if (keys)
            QTest::keyClick(cell, Qt::Key_Return);
        else
            QTest::mouseClick(cell, Qt::LeftButton);
        AccountPickerSheet* sheet = nullptr;
        // A sheet closed earlier may still be a child of the window. Taking the visible one keeps
        // the second pick from typing into the first sheet.
        for (AccountPickerSheet* open : s->window()->findChildren<AccountPickerSheet*>())
            if (open->isVisible()) sheet = open;
        ASSERT_TRUE(sheet);
        QTest::keyClicks(namedChild<QLineEdit>(sheet, QStringLiteral("accountSearch")), query);
        settle();
        if (keys) {
            // Enter in the search field takes an account without moving to the list; for "cash"
            // that is Cash in Hand.
            QTest::keyClick(namedChild<QLineEdit>(sheet, QStringLiteral("accountSearch")), Qt::Key_Return);
        } else {
            ASSERT_TRUE(clickFirstAccount(sheet));
        }
        EXPECT_FALSE(sheet->isVisible());
        settle();
    };
    pick(0, QStringLiteral("Bank Account"), false);
    pick(1, QStringLiteral("cash"), true);
    QTest::keyClicks(s->lines()[0].debit, QStringLiteral("500"));
    QTest::keyClicks(s->lines()[1].credit, QStringLiteral("500"));
    EXPECT_EQ(s->lines()[0].account->accountName, QStringLiteral("Bank Account"));
    EXPECT_EQ(s->lines()[1].account->accountName, QStringLiteral("Cash in Hand"));
    ASSERT_TRUE(postEnabled(s));
    const int loads = journal->loadsEnded();
    s->findChild<QPushButton*>(QStringLiteral("postButton"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == journal; }));
    ASSERT_TRUE(waitLoaded(journal, loads + 1));
    EXPECT_EQ(journal->entries().size(), before + 1);
    journal->setTypeFilter(QStringLiteral("contra"));
    // The filter leaves the one contra among the bills, so the single badge and its balance below
    // belong to the entry just posted.
    ASSERT_EQ(journal->filteredEntries().size(), 1u);
    settle();
    EXPECT_EQ(painted(journal, QStringLiteral("typeBadge")), QStringList{"⇄ Contra"});
    EXPECT_EQ(text(journal, QStringLiteral("balanceBadge")), QStringLiteral("✓ Balanced"));
    journal->setTypeFilter(QStringLiteral("All"));
    EXPECT_EQ(text(journal, QStringLiteral("balanceBadge")), QStringLiteral("✓ Balanced"));
}

// ---- the account picker ----

QStringList codesOf(const std::vector<Account>& list) {
    // Keeps the order of the list, so comparing the result checks the sorting along with the
    // matches.
    QStringList out;
    for (const Account& a : list) out << a.accountCode;
    return out;
}

TEST_F(ManualEntryTest, ThePickerSearchesNameCodeAndTypeAndGroupsByType) {
    signIn();
    ManualJournalEntryScreen* s = openEntry();
    ASSERT_TRUE(s);
    s->setAccount(0, accountByCode("5001"));
    AccountPickerSheet* sheet = s->pickAccount(0);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(processEventsUntil([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->focusWidget(), namedChild<QLineEdit>(sheet, QStringLiteral("accountSearch")));
    // The card takes 78% of its parent's height with the fraction cut off: a parent 801 high gives
    // 624, not 624.78.
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("accountPickerCard"))->height(),
              int(sheet->parentWidget()->geometry().height() * 0.78));

    struct Case {
        const char* query;
        QStringList codes;
    };
    // A query matches anywhere in a code and not just at its start: "10" finds 1101 and 2101 but
    // not 5201. Upper and lower case count the same, so "CASH" finds Cash in Hand.
    const Case cases[] = {
        {"exp", {"5001", "5101", "5102", "5103", "5201", "5202", "5203", "5204"}}, // the type matches
        {"10", {"1001", "1002", "1101", "1103", "2101", "2102", "2103", "2104", "2105", "2106", "5101", "5102",
                "5103"}},
        {"CASH", {"1001"}},
        {" cash", {}}, // as typed: the blank counts
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        namedChild<QLineEdit>(sheet, QStringLiteral("accountSearch"))->setText(QString::fromLatin1(c.query));
        EXPECT_EQ(codesOf(sheet->filtered()), c.codes) << c.query;
        settle();
        // A hidden list is read as having no groups, since rows it may still hold are not what the
        // user sees.
        const QStringList groups = pickerList(sheet)->isVisible()
                                       ? pickerList(sheet)->texts(QStringLiteral("groupName"))
                                       : QStringList();
        QStringList shownCodes;
        for (const int r : accountRows(sheet))
            shownCodes << pickerList(sheet)->rowAt(r).text(QStringLiteral("codeBadge"));
        EXPECT_EQ(shownCodes.size(), c.codes.size()) << c.query;
        EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("noAccounts"))->isVisible(), c.codes.isEmpty()) << c.query;
        if (c.codes.isEmpty()) {
            EXPECT_EQ(text(sheet, QStringLiteral("noAccounts")), QStringLiteral("No accounts found"));
            EXPECT_TRUE(groups.isEmpty());
        }
        if (QLatin1String(c.query) == QLatin1String("10")) {
            // The 13 matches split into 4 assets, 6 liabilities and 3 expenses, and a type without
            // a match gets no heading.
            EXPECT_EQ(groups, QStringList({"Asset", "Liability", "Expense"}));
            // Each type's heading counts its accounts, and its accounts follow it.
            EXPECT_EQ(pickerList(sheet)->texts(QStringLiteral("groupCount")), QStringList({"4", "6", "3"}));
            EXPECT_EQ(shownCodes, QStringList({"1001", "1002", "1101", "1103", "2101", "2102", "2103", "2104", "2105",
                                               "2106", "5101", "5102", "5103"}));
        }
    }
    namedChild<QLineEdit>(sheet, QStringLiteral("accountSearch"))->setText(QStringLiteral("cost of"));
    settle();
    // The part after the dot is the account's finer kind. An account without one shows just its
    // normal side, as the last checks of this test do with a plain account.
    EXPECT_EQ(pickerList(sheet)->texts(QStringLiteral("normalLine")), QStringList{"Normal: Debit  ·  COGS"});
    // The line's present account is the one row that ends in the check.
    EXPECT_EQ(pickerList(sheet)->texts(QStringLiteral("currentCheck")), QStringList{"✓"});
    namedChild<QLineEdit>(sheet, QStringLiteral("accountSearch"))->setText(QStringLiteral("exp"));
    settle();
    const std::vector<int> rows = accountRows(sheet);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(pickerList(sheet)->rowAt(rows.front()).text(QStringLiteral("codeBadge")), QStringLiteral("5001"));
    EXPECT_EQ(pickerList(sheet)->rowAt(rows.front()).text(QStringLiteral("currentCheck")), QStringLiteral("✓"));
    // Eight accounts match "exp", yet one row has the check: it marks the line's account and not
    // the matches.
    EXPECT_EQ(pickerList(sheet)->texts(QStringLiteral("currentCheck")).size(), 1);

    // Closing gives nothing: the line keeps its account.
    sheet->findChild<QToolButton*>(QStringLiteral("closeButton"))->click();
    EXPECT_FALSE(sheet->chosenAccount());
    EXPECT_EQ(s->lines()[0].account->accountCode, QStringLiteral("5001"));

    // A tap on a row chooses it.
    AccountPickerSheet* second = s->pickAccount(1);
    ASSERT_TRUE(second);
    namedChild<QLineEdit>(second, QStringLiteral("accountSearch"))->setText(QStringLiteral("owner"));
    settle();
    ASSERT_TRUE(clickFirstAccount(second));
    ASSERT_TRUE(s->lines()[1].account);
    EXPECT_EQ(s->lines()[1].account->accountCode, QStringLiteral("3001"));

    // On the list the arrows pass over the types' headings, and Enter takes the account reached.
    AccountPickerSheet* third = s->pickAccount(1);
    ASSERT_TRUE(third);
    namedChild<QLineEdit>(third, QStringLiteral("accountSearch"))->setText(QStringLiteral("10"));
    settle();
    PaintedRows::ListView* list = pickerList(third);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    // The four assets take the first four presses, 1001, 1002, 1101 and 1103. The fifth would meet
    // the Liability heading; it steps over it and lands on 2101.
    EXPECT_EQ(list->rowAt(list->currentIndex().row()).text(QStringLiteral("codeBadge")), QStringLiteral("2101"));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(third->isVisible());
    EXPECT_EQ(s->lines()[1].account->accountCode, QStringLiteral("2101"));

    Account plain(at(2026, 1, 1));
    plain.normalBalance = QStringLiteral("Credit");
    EXPECT_EQ(AccountPickerSheet::normalLine(plain), QStringLiteral("Normal: Credit"));
    // A type the picker does not know gets the muted tone, so an unusual type still has a colour
    // to be drawn in.
    EXPECT_EQ(AccountPickerSheet::typeColour(QStringLiteral("Memo")), tone::inkMuted);
}

} // namespace
} // namespace journal_screens

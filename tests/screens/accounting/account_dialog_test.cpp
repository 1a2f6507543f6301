// The account dialog: what a type choice sets, what a save stores or refuses, edits of system
// accounts, presses during a save and who may use it.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "chart_of_accounts_fixture.h"
#include "screens/accounting/account_dialog.h"
#include "support/named_child.h"
#include "widgets/busy_button.h"

namespace coa_screens {
namespace {

// Stands in for a user's pick. Qt emits textActivated only for a user's own choice and not for
// setCurrentIndex, so it is emitted by hand; without it, code listening for that signal would not
// run. A text that is not in the list gives index -1, which clears the selection.
void choose(QComboBox* box, const QString& text) {
    box->setCurrentIndex(box->findText(text));
    Q_EMIT box->textActivated(text);
}

// Keeps the order of the list, so a comparison with it checks the order of the entries as well as
// which ones are there.
QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// A save may end with the dialog destroyed, so it is watched through a QPointer, which turns null
// at that moment. A dialog that has gone counts as saved, and one that is still open counts once
// isSaving is false.
bool waitSaved(AccountDialog* dialog) {
    QPointer<AccountDialog> d(dialog);
    return processEventsUntil([&] { return !d || !d->isSaving(); });
}

TEST(AccountDialogInput, TheOpeningBalanceReadsAsANumberOrZero) {
    const std::pair<const char*, double> cases[] = {{"", 0},      {"abc", 0}, {"-250", -250}, {" 12.50 ", 12.5},
                                                    {"1,000", 0}, {"inf", 0}, {"0.00", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(AccountDialog::readOpening(QString::fromLatin1(text)), value) << text;
}

// Takes one dialog from its defaults, through the type choices and a refused save, to a stored
// account. The steps share the dialog's state, so the type and sub-type chosen early on are the
// ones found in the database at the end.
TEST_F(ChartOfAccountsTest, ATypeSetsItsNormalSideAndFirstSubTypeAndANewAccountIsListedUnderIt) {
    signIn();
    ChartOfAccountsScreen* screen = open();
    ASSERT_TRUE(screen);
    AccountDialog* dialog = screen->showAccountDialog(std::nullopt);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(namedChild<BusyButton>(dialog, QStringLiteral("saveButton"))->shownText(), QStringLiteral("Add Account"));
    EXPECT_EQ(namedChild<QLineEdit>(dialog, QStringLiteral("openingBalance"))->text(), QStringLiteral("0.00"));
    EXPECT_EQ(namedChild<QComboBox>(dialog, QStringLiteral("accountSubType"))->currentText(),
              QStringLiteral("Current Asset"));

    choose(namedChild<QComboBox>(dialog, QStringLiteral("accountType")), QStringLiteral("Expense"));
    EXPECT_EQ(namedChild<QComboBox>(dialog, QStringLiteral("normalBalance"))->currentText(), QStringLiteral("Debit"));
    EXPECT_EQ(items(namedChild<QComboBox>(dialog, QStringLiteral("accountSubType"))),
              QStringList({"COGS", "Staff Cost", "Operating Expense"}));
    EXPECT_EQ(namedChild<QComboBox>(dialog, QStringLiteral("accountSubType"))->currentText(), QStringLiteral("COGS"));
    // Picks the side by hand before the type changes. Income must still bring Credit, so a side
    // chosen by hand does not outlive a new type.
    choose(namedChild<QComboBox>(dialog, QStringLiteral("normalBalance")), QStringLiteral("Debit"));
    choose(namedChild<QComboBox>(dialog, QStringLiteral("accountType")), QStringLiteral("Income"));
    EXPECT_EQ(namedChild<QComboBox>(dialog, QStringLiteral("normalBalance"))->currentText(), QStringLiteral("Credit"));
    // Going back to Expense fills the sub-types again and selects the first, COGS, so the sub-type
    // has to be chosen after the type.
    choose(namedChild<QComboBox>(dialog, QStringLiteral("accountType")), QStringLiteral("Expense"));
    choose(namedChild<QComboBox>(dialog, QStringLiteral("accountSubType")), QStringLiteral("Operating Expense"));

    // Blanks only: nothing saved, nothing said, still open.
    namedChild<QLineEdit>(dialog, QStringLiteral("accountCode"))->setText(QStringLiteral("   "));
    namedChild<QLineEdit>(dialog, QStringLiteral("accountName"))->setText(QStringLiteral("Staff Tea"));
    // A code of blanks alone is turned down before any work starts, which is why isSaving can be
    // checked at once, without waiting.
    dialog->save();
    EXPECT_FALSE(dialog->isSaving());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->errorText().isEmpty());

    // The blanks around the code are there on purpose: the account is looked up as "5205" below,
    // so the save has to trim them.
    namedChild<QLineEdit>(dialog, QStringLiteral("accountCode"))->setText(QStringLiteral(" 5205 "));
    namedChild<QLineEdit>(dialog, QStringLiteral("openingBalance"))->setText(QStringLiteral("-250"));
    // Taken before the press, so that the wait below ends on the reload caused by the save and not
    // on one that ended earlier.
    const int loads = screen->loadsEnded();
    // Two presses in a row make one account.
    namedChild<BusyButton>(dialog, QStringLiteral("saveButton"))->click();
    namedChild<BusyButton>(dialog, QStringLiteral("saveButton"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() > loads && !screen->isLoading(); }));
    // The untouched chart holds 25 accounts, as the test of a code in use shows. 26 therefore
    // means one account was added, and 27 would mean that the second press was saved too.
    EXPECT_EQ(screen->accounts().size(), 26u);
    const auto stored = onWorker([&] { return accounting().getAccountByCode(QStringLiteral("5205")); });
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->accountName, QStringLiteral("Staff Tea"));
    EXPECT_EQ(stored->accountSubType, QStringLiteral("Operating Expense"));
    EXPECT_EQ(stored->openingBalance, -250);
    EXPECT_FALSE(stored->isSystem);
    settle();
    QWidget* row = rowOf(screen, stored->accountId);
    ASSERT_TRUE(row);
    // Listed under "Operating Expense": the last sub-type label before its row names that group.
    QString group;
    // findChildren lists a parent before its children and siblings in child order, so the walk
    // meets the labels and rows in the order they were added. Each label overwrites the group, and
    // stopping at the row leaves the label that came last before it.
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (w->objectName() == QLatin1String("subTypeLabel")) group = w->property("subType").toString();
        if (w == row) break;
    }
    EXPECT_EQ(group, QStringLiteral("Operating Expense"));
}

// Here the form is complete, so the save does start and the refusal arrives later, unlike the
// blank code, which is refused at once. The dialog must stay usable, with its message shown and
// its button enabled again, so that the code can be corrected.
TEST_F(ChartOfAccountsTest, ACodeInUseIsRefusedInTheDialogWhichStaysOpen) {
    signIn();
    ChartOfAccountsScreen* screen = open();
    ASSERT_TRUE(screen);
    AccountDialog* dialog = screen->showAccountDialog(std::nullopt);
    ASSERT_TRUE(dialog);
    choose(namedChild<QComboBox>(dialog, QStringLiteral("accountType")), QStringLiteral("Expense"));
    namedChild<QLineEdit>(dialog, QStringLiteral("accountCode"))->setText(QStringLiteral("5201"));
    namedChild<QLineEdit>(dialog, QStringLiteral("accountName"))->setText(QStringLiteral("Godown rent"));
    dialog->save();
    ASSERT_TRUE(waitSaved(dialog));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Account code 5201 is already in use."));
    EXPECT_TRUE(namedChild<BusyButton>(dialog, QStringLiteral("saveButton"))->isEnabled());
    // Still the 25 accounts of the untouched chart, so the refused save stored nothing.
    EXPECT_EQ(onWorker([&] { return accounting().getAllAccounts(); }).size(), 25u);
}

TEST_F(ChartOfAccountsTest, AnEditOfASystemAccountRenamesItAndKeepsWhatThePostingsUse) {
    signIn();
    ChartOfAccountsScreen* screen = open();
    ASSERT_TRUE(screen);
    QWidget* row = rowOf(screen, QStringLiteral("V1-ACC-SYS-1001"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::RightButton); // the desktop's long press
    auto* dialog = screen->findChild<AccountDialog*>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->isEditMode());
    EXPECT_EQ(namedChild<BusyButton>(dialog, QStringLiteral("saveButton"))->shownText(),
              QStringLiteral("Save Changes"));
    // The code, type and normal side are locked for a system account, while the name stays open.
    // The code field is read-only and not disabled, so it is checked with a different call from
    // the two drop-downs.
    EXPECT_TRUE(namedChild<QLineEdit>(dialog, QStringLiteral("accountCode"))->isReadOnly());
    EXPECT_FALSE(namedChild<QComboBox>(dialog, QStringLiteral("accountType"))->isEnabled());
    EXPECT_FALSE(namedChild<QComboBox>(dialog, QStringLiteral("normalBalance"))->isEnabled());
    EXPECT_TRUE(namedChild<QLineEdit>(dialog, QStringLiteral("accountName"))->isEnabled());
    namedChild<QLineEdit>(dialog, QStringLiteral("accountName"))->setText(QStringLiteral("Till Cash"));
    const int loads = screen->loadsEnded();
    dialog->save();
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() > loads && !screen->isLoading(); }));
    const auto cash = onWorker([&] { return accounting().getAccountByCode(QStringLiteral("1001")); });
    ASSERT_TRUE(cash);
    EXPECT_EQ(cash->accountName, QStringLiteral("Till Cash"));
    // The id must survive the rename, since it is what identifies the account. A new row under the
    // same code would pass the name check above but fail here.
    EXPECT_EQ(cash->accountId, QStringLiteral("V1-ACC-SYS-1001"));
    EXPECT_EQ(cash->accountType, QStringLiteral("Asset"));
    EXPECT_TRUE(cash->isSystem);
}

TEST_F(ChartOfAccountsTest, AnEditKeepsASubTypeTheDropDownDoesNotOffer) {
    signIn();
    // Changes the stored account before the screen opens, so that the screen's first load already
    // brings the unusual sub-type.
    alter(QStringLiteral("1103"), [](Account& a) { a.accountSubType = QStringLiteral("Loans to staff"); });
    ChartOfAccountsScreen* screen = open();
    ASSERT_TRUE(screen);
    // Copies the account out of the screen's list, so the value handed to the dialog does not
    // depend on a list that a reload may replace.
    const Account advances = *std::find_if(screen->accounts().begin(), screen->accounts().end(),
                                           [](const Account& a) { return a.accountCode == QLatin1String("1103"); });
    AccountDialog* dialog = screen->showAccountDialog(advances);
    ASSERT_TRUE(dialog);
    // The drop-down cannot show "Loans to staff" and falls back to its first entry, while the
    // dialog holds the real value beside it. Saving without touching the drop-down must write the
    // held value; writing the visible text would turn the account into a "Current Asset".
    EXPECT_EQ(namedChild<QComboBox>(dialog, QStringLiteral("accountSubType"))->currentText(),
              QStringLiteral("Current Asset"));
    EXPECT_EQ(dialog->heldSubType(), QStringLiteral("Loans to staff"));
    namedChild<QLineEdit>(dialog, QStringLiteral("openingBalance"))->setText(QStringLiteral("75"));
    dialog->save();
    ASSERT_TRUE(waitSaved(dialog));
    const auto stored = onWorker([&] { return accounting().getAccountByCode(QStringLiteral("1103")); });
    EXPECT_EQ(stored->accountSubType, QStringLiteral("Loans to staff"));
    EXPECT_EQ(stored->openingBalance, 75);
}

TEST_F(ChartOfAccountsTest, ACashierSeesNoWayToAddOrEditAndTheServiceRefusesAnEdit) {
    signIn(true, QStringLiteral("cashier"), {QStringLiteral("accounting_view")});
    ChartOfAccountsScreen* screen = open();
    ASSERT_TRUE(screen);
    // isVisibleTo asks whether the button would show if the screen did, so the answer does not
    // depend on the window being on display. The button exists for a cashier too, but is hidden.
    EXPECT_FALSE(screen->findChild<QPushButton*>(QStringLiteral("addAccount"))->isVisibleTo(screen));
    EXPECT_EQ(screen->showAccountDialog(std::nullopt), nullptr);
    QWidget* row = rowOf(screen, QStringLiteral("V1-ACC-SYS-1001"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::RightButton);
    EXPECT_FALSE(screen->findChild<AccountDialog*>());
    // Calls the service directly, past the hidden button and the dialog that will not open, to
    // show that the refusal does not rest on the screen. The exception is caught inside the
    // worker's lambda and only its message comes back; an empty message would mean the edit was
    // accepted.
    const QString refusal = onWorker([&] {
        try {
            accounting().updateAccount(QStringLiteral("V1-ACC-SYS-1001"), QStringLiteral("1001"),
                                       QStringLiteral("Mine"), std::nullopt, QStringLiteral("Asset"),
                                       QStringLiteral("Debit"), 0);
            return QString();
        } catch (const AppException& e) {
            return e.message();
        }
    });
    EXPECT_EQ(refusal, QStringLiteral("You do not have permission to perform this action."));
}

} // namespace
} // namespace coa_screens

// The finalize dialog: how a bill is paid, read from what the cashier chose; only a confirmed,
// valid amount gives a result.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

#include "billing_screen_fixture.h"
#include "services/session/vendor_service.h"
#include "widgets/app_theme.h"

namespace billing_screen {
namespace {

// Drives the finalize dialog through its own widgets and compares the payment it hands back with
// what was typed or clicked. openDialog returns once the bank accounts have stopped loading, so a
// test that needs accounts stores them before opening. The fixture owns the dialog, and a second
// openDialog call destroys the one before it, which leaves earlier pointers dangling. TearDown
// frees the dialog ahead of the base teardown, because it was built on the window and the vendor
// service that come from there.
class FinalizeDialogTest : public BillingScreenTest {
protected:
    // Opens the dialog over the window and waits for the bank accounts.
    FinalizeInvoiceDialog* openDialog(double total, const QString& mode) {
        current = std::make_unique<FinalizeInvoiceDialog>(total, ctx().vendors(), mode,
                                                          mode != QStringLiteral("Credit"), window.get());
        // open() returns at once, where exec() would block in its own event loop, so the test can
        // go on to click and type.
        current->open();
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. A timeout marks
        // the test as failed and the dialog is still returned.
        EXPECT_TRUE(processEventsUntil([&] { return !current->isLoadingBanks(); }));
        return current.get();
    }
    void TearDown() override {
        current.reset();
        BillingScreenTest::TearDown();
    }
    std::unique_ptr<FinalizeInvoiceDialog> current;
};

TEST_F(FinalizeDialogTest, OpenedOnCreditItIsUnpaidAndReturnsCreditAndNothingPaid) {
    // A default account exists here, so the missing account in the result comes from the bill
    // being unpaid and not from having none to offer.
    bankAccount(QStringLiteral("A1"), QStringLiteral("HDFC"), QStringLiteral("001234"), true);
    FinalizeInvoiceDialog* d = openDialog(1250, QStringLiteral("Credit"));
    EXPECT_FALSE(d->paidSwitch()->isChecked());
    // The chooser rests on Cash while the switch is off. paymentMode() tells the instrument
    // chosen, and the payment itself says Credit.
    EXPECT_EQ(d->paymentMode(), QStringLiteral("Cash"));
    EXPECT_FALSE(d->amountField()->isVisibleTo(d));
    d->confirmButton()->click();
    ASSERT_TRUE(d->payment().has_value());
    EXPECT_FALSE(d->payment()->isPaid);
    EXPECT_EQ(d->payment()->paymentMode, QStringLiteral("Credit"));
    EXPECT_EQ(d->payment()->paidAmount, 0);
    EXPECT_EQ(d->payment()->bankAccountId, std::nullopt);
    EXPECT_EQ(d->payment()->bankAccountName, std::nullopt);
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(FinalizeDialogTest, TheDefaultAccountIsChosenForABankInstrumentOnly) {
    // The default account is stored second, so landing on A2 cannot come from taking the first
    // row.
    bankAccount(QStringLiteral("A1"), QStringLiteral("HDFC"), QStringLiteral("001234"), false);
    bankAccount(QStringLiteral("A2"), QStringLiteral("SBI"), QStringLiteral("12"), true);
    FinalizeInvoiceDialog* d = openDialog(1250, QStringLiteral("UPI"));
    EXPECT_TRUE(d->paidSwitch()->isChecked());
    EXPECT_EQ(d->amountField()->text(), QStringLiteral("1250.00"));
    EXPECT_TRUE(d->instrumentButton(QStringLiteral("UPI"))->isChecked());
    ASSERT_TRUE(d->bankChooser()->isVisibleTo(d));
    // The label keeps the last four digits: "001234" is shown as 1234, and "12" is short enough to
    // be shown whole.
    EXPECT_EQ(d->bankChooser()->currentText(), QStringLiteral("SBI (...12)"));
    EXPECT_EQ(d->bankChooser()->itemText(0), QStringLiteral("HDFC (...1234)"));
    d->confirmButton()->click();
    ASSERT_TRUE(d->payment().has_value());
    EXPECT_EQ(d->payment()->paymentMode, QStringLiteral("UPI"));
    EXPECT_EQ(d->payment()->paidAmount, 1250);
    EXPECT_EQ(d->payment()->bankAccountId, QStringLiteral("A2"));
    EXPECT_EQ(d->payment()->bankAccountName, QStringLiteral("SBI"));

    // Paid in cash, no account goes with the bill, whichever is selected.
    FinalizeInvoiceDialog* cash = openDialog(500, QStringLiteral("UPI"));
    // Opening this dialog destroyed d. The accounts are still stored, and the click takes the bill
    // from UPI, which offers them, to Cash, which does not.
    cash->instrumentButton(QStringLiteral("Cash"))->click();
    EXPECT_FALSE(cash->bankChooser()->isVisibleTo(cash));
    cash->confirmButton()->click();
    ASSERT_TRUE(cash->payment().has_value());
    EXPECT_EQ(cash->payment()->paymentMode, QStringLiteral("Cash"));
    EXPECT_EQ(cash->payment()->bankAccountId, std::nullopt);
}

TEST_F(FinalizeDialogTest, ACardWithoutAccountsWarnsAndNamesNoAccount) {
    FinalizeInvoiceDialog* d = openDialog(99, QStringLiteral("Card"));
    EXPECT_TRUE(d->bankWarning()->isVisibleTo(d));
    EXPECT_EQ(d->bankWarning()->text(), QStringLiteral("No bank accounts configured in settings."));
    EXPECT_FALSE(d->bankChooser()->isVisibleTo(d));
    EXPECT_FALSE(d->bankProgress()->isVisibleTo(d));
    // The warning does not block the bill: a card payment is confirmed without an account.
    d->confirmButton()->click();
    ASSERT_TRUE(d->payment().has_value());
    EXPECT_EQ(d->payment()->paymentMode, QStringLiteral("Card"));
    EXPECT_EQ(d->payment()->bankAccountId, std::nullopt);
}

TEST_F(FinalizeDialogTest, OnlyAnAmountFromZeroWithAtMostTwoDecimalsIsConfirmed) {
    struct Case {
        const char* text;
        std::optional<double> paid; // none: refused
    };
    // Surrounding blanks are dropped, so " 12.5 " gives 12.5, while an exponent, a comma or a
    // third decimal is refused. 3000 against a total of 1250 shows that the amount is not capped
    // at the total.
    const Case cases[] = {{"-5", std::nullopt}, {"abc", std::nullopt}, {"1.005", std::nullopt},
                          {"", std::nullopt},   {"1e3", std::nullopt}, {"12,50", std::nullopt},
                          {"0", 0.0},           {" 12.5 ", 12.5},      {"1250.00", 1250.0},
                          {"0.05", 0.05},       {"3000", 3000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new dialog for each text, so that no error or result is carried over from the case
        // before.
        FinalizeInvoiceDialog* d = openDialog(1250, QStringLiteral("Cash"));
        d->amountField()->setText(QString::fromLatin1(c.text));
        QTest::keyClick(d->amountField(), Qt::Key_Return);
        if (c.paid) {
            ASSERT_TRUE(d->payment().has_value());
            EXPECT_EQ(d->payment()->paidAmount, *c.paid);
            EXPECT_FALSE(d->isVisible());
        } else {
            EXPECT_FALSE(d->payment().has_value());
            EXPECT_EQ(d->amountError(), FinalizeInvoiceDialog::kInvalidAmount);
            EXPECT_TRUE(d->isVisible());
        }
    }
}

TEST_F(FinalizeDialogTest, EscapeDiscardAndTheCloseButtonGiveNoResult) {
    // Each lambda has a type of its own, and std::function lets one array hold the three.
    const std::function<void(FinalizeInvoiceDialog&)> ways[] = {
        [](FinalizeInvoiceDialog& d) { QTest::keyClick(d.amountField(), Qt::Key_Escape); },
        [](FinalizeInvoiceDialog& d) { d.discardButton()->click(); },
        [](FinalizeInvoiceDialog& d) { d.closeButton()->click(); },
    };
    for (const auto& close : ways) {
        FinalizeInvoiceDialog* d = openDialog(100, QStringLiteral("Cash"));
        close(*d);
        EXPECT_FALSE(d->isVisible());
        EXPECT_FALSE(d->payment().has_value());
        // Rejected is 0, which result() also gives while a dialog is still open, so the visibility
        // check above is what shows that it closed.
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
}

TEST_F(FinalizeDialogTest, TheSwitchKeepsTheChoicesAndAnUnknownModeIsReturnedAsItIs) {
    FinalizeInvoiceDialog* d = openDialog(100, QStringLiteral("Cash"));
    d->instrumentButton(QStringLiteral("Bank Transfer"))->click();
    d->amountField()->setText(QStringLiteral("40"));
    d->paidSwitch()->click();
    EXPECT_FALSE(d->amountField()->isVisibleTo(d));
    d->paidSwitch()->click();
    // The typed 40 survives the switch going off and on again and is not reset to the total of
    // 100.
    EXPECT_EQ(d->amountField()->text(), QStringLiteral("40"));
    EXPECT_TRUE(d->instrumentButton(QStringLiteral("Bank Transfer"))->isChecked());
    // Buttons are looked up by the mode that is stored, which can differ from the label shown:
    // "Bank Transfer" reads "Net Bank".
    EXPECT_EQ(d->instrumentButton(QStringLiteral("Bank Transfer"))->text(), QStringLiteral("Net Bank"));

    // A mode that matches no instrument still counts as paid, since it is not "Credit", and it
    // comes back unchanged with the full 100.
    FinalizeInvoiceDialog* unknown = openDialog(100, QString());
    for (const QString& mode : FinalizeInvoiceDialog::instruments())
        EXPECT_FALSE(unknown->instrumentButton(mode)->isChecked()) << qPrintable(mode);
    unknown->confirmButton()->click();
    ASSERT_TRUE(unknown->payment().has_value());
    EXPECT_EQ(unknown->payment()->paymentMode, QString());
    EXPECT_EQ(unknown->payment()->paidAmount, 100);
}

// The instrument in force is drawn filled, the others not, and the fill follows a new choice.
TEST_F(FinalizeDialogTest, TheChosenInstrumentIsDrawnApartFromTheOthers) {
    FinalizeInvoiceDialog* d = openDialog(100, QStringLiteral("UPI"));
    d->setStyleSheet(AppTheme::lightTheme().styleSheet);
    // Draws the button afresh on each call and samples one pixel at mid width, 3 pixels below the
    // top edge, where the fill shows and not the label.
    const auto fill = [d](const QString& mode) {
        QPushButton* b = d->instrumentButton(mode);
        b->ensurePolished();
        return b->grab().toImage().pixelColor(b->width() / 2, 3);
    };
    EXPECT_NE(fill(QStringLiteral("UPI")), fill(QStringLiteral("Cash")));
    // A difference alone would also pass if each button had its own colour. Two equal unchosen
    // buttons show that the fill marks the choice.
    EXPECT_EQ(fill(QStringLiteral("Cash")), fill(QStringLiteral("Card")));
    d->instrumentButton(QStringLiteral("Cash"))->click();
    EXPECT_NE(fill(QStringLiteral("Cash")), fill(QStringLiteral("UPI")));
    EXPECT_EQ(fill(QStringLiteral("UPI")), fill(QStringLiteral("Card")));
}

} // namespace
} // namespace billing_screen

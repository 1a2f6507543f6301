// One transaction as a voucher: what its cards say, where its phone comes from, and how the action
// bar downloads, shares and messages it.

#include <QDir>
#include <QFile>

#include "database/daos/supplier_dao.h"
#include "ledger_screen_fixture.h"
#include "screens/ledger/transaction_detail_screen.h"
#include "screens/ledger/transaction_share.h"
#include "support/named_child.h"
#include "support/pdf_tools.h"
#include "support/recording_file_services.h"
#include "utils/app_exception.h"
#include "widgets/busy_button.h"
#include "widgets/export_helper.h"

using namespace ledger_screens;

namespace {

using T = FinancialTransactionType;

// Records what the screen hands to the system; the voucher bytes come from the real export unless
// told to fail.
struct Platform {
    // Each URL is noted before the launcher answers, so a refused launch still counts as launched.
    std::vector<QUrl> launched;
    bool launchWorks = true;
    struct Share {
        QString path;
        QString mime;
        QString subject;
        // Read while the share call is still running, because the file lies in the screen's own
        // folder and is gone once the screen is destroyed.
        QByteArray bytes;
    };
    std::vector<Share> shares;
    QStringList copied;
    int voucherCalls = 0;
    // When set, the voucher export throws an AppException with this text, and the tests look for
    // the same text at the end of the snack message.
    std::optional<QString> voucherFails;

    // The callbacks hold this object's address, so it must outlive the screen that receives them.
    // Assigning a new value to the same object is fine: the callbacks then record into the emptied
    // fields.
    TransactionDetailPlatform make(AppContext& context) {
        TransactionDetailPlatform p;
        AppContext* app = &context;
        p.voucherBytes = [this, app](const FinancialTransaction& t, const std::optional<Vendor>& vendor) {
            // Counted before the failure is thrown, so the number is of attempts, not of vouchers
            // made.
            ++voucherCalls;
            if (voucherFails) throw AppException(*voucherFails);
            return ExportHelper::transactionVoucherBytes(app->clock(), t, vendor);
        };
        p.shareFile = [this](const QString& path, const QString& mime, const QString& subject) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            shares.push_back({path, mime, subject, file.readAll()});
        };
        p.launch = [this](const QUrl& url) {
            launched.push_back(url);
            return launchWorks;
        };
        p.copyText = [this](const QString& text) { copied << text; };
        return p;
    }
};

// Opens the screen on top of the router with a recording platform in place of the system. A test
// first stores the customers and sets the platform switches it needs, then calls detail() and
// reads the screen or presses its buttons.
class TransactionDetailTest : public LedgerScreenTest {
protected:
    // Returns once the screen reports itself loaded, so the stored party has to be in the database
    // before this call. The router disposes of the screen after a pop, so the pointer must not be
    // used past that point.
    TransactionDetailScreen* detail(const FinancialTransaction& t) {
        router->go(QStringLiteral("/"));
        auto* screen = new TransactionDetailScreen(ctx(), t, platform.make(ctx()));
        router->pushScreen(screen);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(processEventsUntil([&] { return screen->isLoaded(); }));
        return screen;
    }
    // Type, party and moment are fixed while the amounts vary. C1 matches the id under which the
    // tests store their customer, and the moment 2025-03-05 14:07:09 gives the voucher name its
    // 20250305-140709. Payment mode, account and description stay unset, which the settlement test
    // relies on.
    FinancialTransaction receipt(double debit, double credit, EntityType entity = EntityType::customer) {
        FinancialTransaction t(QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)));
        t.transactionId = QStringLiteral("V1-TXN-K7Q-1741163829000-417");
        t.vendorId = kVendor;
        t.type = T::paymentReceived;
        t.entityType = entity;
        t.entityId = QStringLiteral("C1");
        t.entityName = QStringLiteral("Meena Stores");
        t.debitAmount = debit;
        t.creditAmount = credit;
        return t;
    }
    Platform platform;
};

TEST_F(TransactionDetailTest, TheHeaderAndTheMovementFollowTheAmounts) {
    struct Case {
        double debit;
        double credit;
        const char* badge;
        const char* amount;
        const char* debitColumn;
        const char* creditColumn;
        const char* flowNote;
    };
    // The type is a received payment in each row, so the badge can only come from the amounts: any
    // debit here makes it DEBIT, and two zeros fall to CREDIT. With 300 against 200 the headline
    // is the debit of 300, not the difference of 100. A zero shows as a dash in its column but as
    // ₹0.00 in the headline, and large sums group the Indian way, 12,34,567.50.
    const Case cases[] = {
        {0, 500, "CREDIT", "₹500.00", "—", "₹500.00", "Incoming"},
        {0, 0, "CREDIT", "₹0.00", "—", "—", "Incoming"},
        {1234567.5, 0, "DEBIT", "₹12,34,567.50", "₹12,34,567.50", "—", "Outgoing"},
        {300, 200, "DEBIT", "₹300.00", "₹300.00", "₹200.00", "Outgoing"},
    };
    signIn();
    for (const Case& c : cases) {
        TransactionDetailScreen* screen = detail(receipt(c.debit, c.credit));
        EXPECT_EQ(screen->badgeText(), QString::fromUtf8(c.badge)) << c.debit << " " << c.credit;
        EXPECT_EQ(screen->amountText(), QString::fromUtf8(c.amount)) << c.debit << " " << c.credit;
        EXPECT_EQ(screen->debitColumnText(), QString::fromUtf8(c.debitColumn)) << c.debit << " " << c.credit;
        EXPECT_EQ(screen->creditColumnText(), QString::fromUtf8(c.creditColumn)) << c.debit << " " << c.credit;
        // Only a part is compared, because the flow text carries more than the direction, such as
        // the party's symbol checked in the next test.
        EXPECT_TRUE(screen->flowText().contains(QString::fromUtf8(c.flowNote))) << qPrintable(screen->flowText());
        router->maybePop();
    }
}

TEST_F(TransactionDetailTest, ThePartyCardFindsThePhoneOfAStoredParty) {
    signIn();
    customer(QStringLiteral("C1"), QStringLiteral("98765 43210"), true); // deleted, still the party
    TransactionDetailScreen* screen = detail(receipt(0, 500));
    EXPECT_EQ(screen->phone(), std::optional<QString>(QStringLiteral("98765 43210")));
    EXPECT_TRUE(screen->showsPhoneRow());
    EXPECT_EQ(screen->partyBadgeText(), QStringLiteral("CUSTOMER"));
    router->maybePop();

    // A blank phone is none; an internal party never has one.
    customer(QStringLiteral("C1"), QStringLiteral("   "));
    // The party is looked up when a screen loads, so the changed phone needs a new screen.
    screen = detail(receipt(0, 500));
    EXPECT_FALSE(screen->phone().has_value());
    EXPECT_FALSE(screen->showsPhoneRow());
    router->maybePop();
    // Only the entity type differs from the receipt before; the icon, the badge and the symbol in
    // the flow text all follow it.
    screen = detail(receipt(0, 500, EntityType::internal));
    EXPECT_EQ(screen->partyIconText(), QStringLiteral("▥"));
    EXPECT_EQ(screen->partyBadgeText(), QStringLiteral("INTERNAL"));
    EXPECT_TRUE(screen->flowText().contains(QStringLiteral("⌂")));
    EXPECT_FALSE(screen->showsPhoneRow());
}

TEST_F(TransactionDetailTest, TheSettlementSaysWhenNothingWasRecorded) {
    signIn();
    TransactionDetailScreen* screen = detail(receipt(0, 500));
    EXPECT_EQ(screen->settlementText(), QStringLiteral("No settlement details recorded."));
    EXPECT_FALSE(screen->showsNotes());
    router->maybePop();
    FinancialTransaction t = receipt(0, 500);
    t.paymentMode = QStringLiteral("Bank Transfer");
    t.bankAccountName = QStringLiteral("SBI Current");
    t.description = QStringLiteral("March dues");
    screen = detail(t);
    // The mode is put in capitals while the account name keeps its own case, and the bar separates
    // the two parts.
    EXPECT_EQ(screen->settlementText(), QStringLiteral("BANK TRANSFER|SBI Current"));
    EXPECT_TRUE(screen->showsNotes());
    EXPECT_TRUE(screen->isTwoColumn()); // 1280 pixels wide
}

// ---- sharing ----

TEST(TransactionShare, PhonesAreCleanedToTheIndianForm) {
    // Everything but digits is dropped first. Ten digits then get 91 in front; eleven with a
    // leading 0 lose the 0 and get 91, so 098765 43210 becomes 919876543210. Other lengths stay as
    // they are: 0091 98765 43210 keeps its fourteen digits.
    const std::pair<const char*, const char*> cases[] = {
        {"98765 43210", "919876543210"},
        {"+91-98765-43210", "919876543210"},
        {"098765 43210", "919876543210"},
        {"919876543210", "919876543210"},
        {"12345", "12345"},
        {"0091 98765 43210", "00919876543210"},
    };
    for (const auto& [raw, cleaned] : cases)
        EXPECT_EQ(TransactionShare::cleanPhone(QString::fromUtf8(raw)), QString::fromUtf8(cleaned)) << raw;
    EXPECT_TRUE(TransactionShare::isMessageable(QStringLiteral("919876543210")));
    // Each of these misses the form of twelve digits starting with 91: too short, too long, twelve
    // digits with the wrong start, and empty.
    for (const char* other : {"12345", "00919876543210", "929876543210", ""})
        EXPECT_FALSE(TransactionShare::isMessageable(QString::fromLatin1(other))) << other;
}

TEST(TransactionShare, TheMessageOfAUpiReceipt) {
    FinancialTransaction t(QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)));
    t.transactionId = QStringLiteral("V1-TXN-K7Q-1-417");
    t.type = FinancialTransactionType::paymentReceived;
    t.entityName = QStringLiteral("Meena Stores");
    t.creditAmount = 1500;
    t.paymentMode = QStringLiteral("upi");
    // Compared whole, so the order of the lines and the blank ones count too. 14:07:09 is written
    // as 02:07 PM without seconds, and the mode upi comes out in capitals. With no vendor given,
    // the heading uses its fallback name.
    const QString expected = QStringLiteral("*Transaction Receipt* — quarno\n"
                                            "─────────────────────────\n"
                                            "*Type:*  PAYMENT RECEIVED\n"
                                            "*Date:*  05 Mar 2025, 02:07 PM\n"
                                            "*Voucher:*  V1-TXN-K7Q-1-417\n"
                                            "\n"
                                            "*Party:*  Meena Stores\n"
                                            "*Amount:*  ₹1,500.00  (CREDIT +)\n"
                                            "*Payment Mode:*  UPI\n"
                                            "\n"
                                            "_Sent via quarno Business Suite_");
    EXPECT_EQ(TransactionShare::buildWhatsAppText(t, std::nullopt), expected);
    // A vendor's business name replaces the fallback in the heading, with the spaces around it
    // trimmed.
    Vendor shop(QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    shop.businessName = QStringLiteral("  Asha Medicals ");
    EXPECT_TRUE(TransactionShare::buildWhatsAppText(t, shop).startsWith(
        QStringLiteral("*Transaction Receipt* — Asha Medicals\n")));
    const QUrl link = TransactionShare::whatsAppLink(QStringLiteral("919876543210"), expected);
    EXPECT_EQ(link.toString(QUrl::FullyEncoded), QStringLiteral("https://wa.me/919876543210?text=") +
                                                     QString::fromLatin1(QUrl::toPercentEncoding(expected)));
    // What the link carries reads back as the message, "&" and "#" included.
    const QUrl tricky = TransactionShare::whatsAppLink(QStringLiteral("919876543210"), QStringLiteral("a&b=c #d"));
    // mid(5) cuts off "text=". Left unescaped, the "&" would end the text after "a" for whoever
    // parses the query, and the "#" would start a fragment and drop out of the query altogether.
    EXPECT_EQ(QUrl::fromPercentEncoding(tricky.query(QUrl::FullyEncoded).mid(5).toLatin1()),
              QStringLiteral("a&b=c #d"));
    // The name is built from the transaction's own moment, not from the time of the download.
    EXPECT_EQ(TransactionShare::voucherFileName(t), QStringLiteral("Voucher_20250305-140709.pdf"));
}

TEST_F(TransactionDetailTest, WhatsAppOpensOnlyForAnIndianNumberAndElseSharesTheFile) {
    signIn();
    // The phone and launcherWorks set up the round; launched and shared are what is expected of
    // it. In the third row both are true: the link is tried first, and the refusal leads to the
    // file.
    struct Case {
        const char* phone;
        bool launcherWorks;
        bool launched;
        bool shared;
    };
    const Case cases[] = {
        {"+91-98765-43210", true, true, false},
        {"12345", true, false, true},
        {"98765 43210", false, true, true}, // the launcher refused
        {nullptr, true, false, true},       // no phone at all
    };
    for (const Case& c : cases) {
        // The rounds share the id C1, so the row of the round before has to go; otherwise the last
        // round, which stores no customer, would still find a phone.
        db().connection().execute(QStringLiteral("DELETE FROM customers"));
        if (c.phone) customer(QStringLiteral("C1"), QString::fromLatin1(c.phone));
        platform = Platform{};
        platform.launchWorks = c.launcherWorks;
        TransactionDetailScreen* screen = detail(receipt(0, 1500));
        bool finished = false;
        // Connected before the click, so the signal can't be missed. The flag belongs to this
        // round alone, and the screen that could set it is destroyed before the round ends.
        QObject::connect(screen, &TransactionDetailScreen::actionFinished, [&] { finished = true; });
        namedChild<BusyButton>(screen, QStringLiteral("shareWhatsApp"))->click();
        ASSERT_TRUE(processEventsUntil([&] { return finished; }, 15000)) << (c.phone ? c.phone : "none");
        EXPECT_EQ(!platform.launched.empty(), c.launched) << (c.phone ? c.phone : "none");
        if (c.launched) {
            EXPECT_TRUE(platform.launched[0].toString().startsWith(QStringLiteral("https://wa.me/919876543210?text=")));
        }
        // Fatal on a mismatch, because the lines below read shares[0].
        ASSERT_EQ(platform.shares.size(), c.shared ? 1u : 0u) << (c.phone ? c.phone : "none");
        if (c.shared) {
            EXPECT_EQ(platform.shares[0].mime, QStringLiteral("application/pdf"));
            EXPECT_EQ(platform.shares[0].subject, QStringLiteral("Transaction Voucher — PAYMENT RECEIVED"));
            EXPECT_TRUE(platform.shares[0].path.startsWith(screen->sharingFolder()));
            EXPECT_TRUE(platform.shares[0].bytes.startsWith("%PDF"));
        }
        EXPECT_TRUE(namedChild<BusyButton>(screen, QStringLiteral("shareWhatsApp"))->isEnabled());
        // Copied now, since the screen can no longer be asked after the pop.
        const QString folder = screen->sharingFolder();
        router->maybePop();
        // Deletions left to the event loop are carried out here at once, so the screen's
        // destructor has run before the folder is looked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The shared file leaves with the screen.
        if (c.shared) {
            EXPECT_FALSE(QDir(folder).exists()) << qPrintable(folder);
        }
    }
}

TEST_F(TransactionDetailTest, ShareFailuresAreSaidInTheirOwnWords) {
    signIn();
    platform.voucherFails = QStringLiteral("the page did not fit");
    TransactionDetailScreen* screen = detail(receipt(0, 500));
    // A count rather than a flag, as one screen runs three actions in turn. Each is awaited before
    // the next press, so the snack read after it belongs to that action. The signal also comes
    // when an action fails.
    int finished = 0;
    QObject::connect(screen, &TransactionDetailScreen::actionFinished, [&] { ++finished; });
    namedChild<BusyButton>(screen, QStringLiteral("sharePdf"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }, 15000));
    EXPECT_EQ(snack(), QStringLiteral("Could not share PDF: the page did not fit"));
    namedChild<BusyButton>(screen, QStringLiteral("shareWhatsApp"))
        ->click(); // no phone: the fallback, which fails the same way
    ASSERT_TRUE(processEventsUntil([&] { return finished == 2; }, 15000));
    // The opening words follow the button pressed, not the step that failed: it was the voucher
    // export that threw here, and no link was ever tried.
    EXPECT_EQ(snack(), QStringLiteral("Could not open WhatsApp: the page did not fit"));
    namedChild<BusyButton>(screen, QStringLiteral("downloadPdf"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return finished == 3; }, 15000));
    EXPECT_EQ(snack(), QStringLiteral("Could not save PDF: the page did not fit"));
}

TEST_F(TransactionDetailTest, ASecondVoucherOfTheSameSecondKeepsTheFirstAndSaysWhereItWent) {
    signIn();
    RecordingFileServices files(terminal->folder.path());
    // The context is handed the address of a local object, so the test takes it out again on its
    // last line, before that object goes.
    ctx().setFileServices(&files);
    TransactionDetailScreen* screen = detail(receipt(0, 1500));
    int finished = 0;
    QObject::connect(screen, &TransactionDetailScreen::actionFinished, [&] { ++finished; });
    screen->downloadPdf();
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }, 15000));
    const QString first = QDir(terminal->folder.path()).filePath(QStringLiteral("Voucher_20250305-140709.pdf"));
    QFile stamp(first);
    ASSERT_TRUE(stamp.open(QIODevice::Append));
    // Marks the first file at its end; writing the second voucher over it would lose the mark.
    stamp.write("%kept");
    stamp.close();

    // No program on this counter opens a PDF: the user is told where the file went.
    files.opens = false;
    screen->downloadPdf();
    ASSERT_TRUE(processEventsUntil([&] { return finished == 2; }, 15000));
    // The name is already taken, so _2 goes in before the extension.
    const QString second = QDir(terminal->folder.path()).filePath(QStringLiteral("Voucher_20250305-140709_2.pdf"));
    // The attempt to open is recorded even when it fails, so both downloads appear here.
    ASSERT_EQ(files.opened.size(), 2u);
    EXPECT_EQ(files.opened[1], second);
    EXPECT_EQ(snack(), QStringLiteral("Saved to ") + second);
    ASSERT_TRUE(stamp.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stamp.readAll().endsWith("%kept")) << "the first voucher is left as it was";
    ctx().setFileServices(nullptr);
}

TEST_F(TransactionDetailTest, TwoQuickDownloadsWriteAndOpenOneVoucher) {
    signIn();
    RecordingFileServices files(terminal->folder.path());
    ctx().setFileServices(&files);
    TransactionDetailScreen* screen = detail(receipt(0, 1500));
    int finished = 0;
    QObject::connect(screen, &TransactionDetailScreen::actionFinished, [&] { ++finished; });
    screen->downloadPdf();
    // Called before the event loop has run again, while the first download is still under way; it
    // has to be ignored, not queued.
    screen->downloadPdf();
    EXPECT_FALSE(namedChild<BusyButton>(screen, QStringLiteral("downloadPdf"))->isEnabled());
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }, 15000));
    // The wait above ends with the first signal. This pause gives a second download time to show
    // itself before the counts are checked.
    QTest::qWait(100);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(platform.voucherCalls, 1);
    ASSERT_EQ(files.opened.size(), 1u);
    const QString path = QDir(terminal->folder.path()).filePath(QStringLiteral("Voucher_20250305-140709.pdf"));
    EXPECT_EQ(files.opened[0], path);
    EXPECT_TRUE(namedChild<BusyButton>(screen, QStringLiteral("downloadPdf"))->isEnabled());
    // The real voucher, read back.
    const QString text = PdfTools::text(path);
    EXPECT_TRUE(text.contains(QStringLiteral("PAYMENT RECEIVED"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Meena Stores"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("V1-TXN-K7Q-1741163829000-417"))) << qPrintable(text);
    ctx().setFileServices(nullptr);
}

TEST_F(TransactionDetailTest, CopyingPutsTheTextOnTheClipboardAndSaysWhat) {
    signIn();
    customer(QStringLiteral("C1"), QStringLiteral("98765 43210"));
    TransactionDetailScreen* screen = detail(receipt(0, 500));
    // The first argument is what gets copied; the second only names it in the message to the user.
    screen->copyToClipboard(screen->transaction().transactionId, QStringLiteral("Voucher ID"));
    // Comparing the whole list also shows that the text was copied just once.
    EXPECT_EQ(platform.copied, QStringList{QStringLiteral("V1-TXN-K7Q-1741163829000-417")});
    EXPECT_EQ(snack(), QStringLiteral("Voucher ID copied to clipboard"));
}

} // namespace

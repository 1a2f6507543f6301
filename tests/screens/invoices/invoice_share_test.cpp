// Sharing and exporting an invoice: the phone forms, the share menu by what the bill carries, the
// PDF written for sharing under its name and subject, the texts the links carry, the dialogs that copy
// a contact first, and the two exports of the lines.

#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QUrlQuery>
#include <cmath>

#include "invoice_screens_fixture.h"
#include "support/pdf_tools.h"
#include "support/xlsx_reader.h"

namespace invoice_screens {
namespace {

class InvoiceShareTest : public InvoiceScreensTest {
protected:
    // The draft of the shop's own terminal "ABC", with one line.
    Invoice challan(const std::optional<QString>& phone = QStringLiteral("98765 43210"),
                    const std::optional<QString>& email = std::nullopt) {
        // The bill has a real-looking number although it is a draft, so the tests can prove that
        // the number stays out of what is shared.
        Invoice i = bill(QStringLiteral("D7"), InvoiceStatus::draft, 224, QDateTime(QDate(2024, 12, 3), QTime(11, 0)));
        i.invoiceNo = QStringLiteral("V1-ABC-PH/2412/0007");
        i.customerName = QStringLiteral("Ravi Kumar");
        i.customerPhone = phone;
        i.customerEmail = email;
        return store(i, {line(QStringLiteral("P1"), 2, 100)});
    }
    // FullyDecoded turns the percent escapes back into characters, so a test compares the text
    // that went in and not its encoding.
    QString decoded(const QUrl& link, const QString& key) {
        return QUrlQuery(link).queryItemValue(key, QUrl::FullyDecoded);
    }
    // Call it right after the action that starts the share: the spy sees only signals emitted
    // after it is built, so one that came earlier would be missed and the wait would time out. The
    // ASSERT leaves just this helper; the calling test runs on, which is why callers check the
    // recorded size themselves.
    void waitForShare(InvoiceDetailScreen* screen) {
        QSignalSpy done(screen, &InvoiceDetailScreen::shareFinished);
        ASSERT_TRUE(done.wait(10000));
    }
};

// Both forms drop spaces, hyphens and brackets. WhatsApp needs a country code, so 10 digits get 91
// in front and lose any plus sign, while the SMS form keeps a leading plus and adds nothing.
TEST(InvoicePhoneForms, WhatsAppAndSmsNumbers) {
    struct Case {
        const char* stored;
        const char* whatsApp;
        const char* sms;
    };
    // The length alone decides on the prefix: 0987654321 has 10 digits and becomes 910987654321
    // despite its leading zero, while 09876543210 has 11 and stays as it is. The bracketed number
    // also comes to 11 digits, 08023456789.
    for (const Case& c :
         {Case{"98765 43210", "919876543210", "9876543210"}, Case{"+91 98765-43210", "919876543210", "+919876543210"},
          Case{"0987654321", "910987654321", "0987654321"}, Case{"09876543210", "09876543210", "09876543210"},
          Case{"(080) 2345-6789", "08023456789", "08023456789"}}) {
        EXPECT_EQ(InvoiceDetailScreen::cleanPhone(QString::fromLatin1(c.stored)), QString::fromLatin1(c.whatsApp))
            << c.stored;
        EXPECT_EQ(InvoiceDetailScreen::smsNumber(QString::fromLatin1(c.stored)), QString::fromLatin1(c.sms))
            << c.stored;
    }
}

TEST(InvoiceLinks, TextsAreEncodedAsUriComponentsAndAStoredAddressCannotAddParameters) {
    // Each special character tests one escape: the line break, the spaces, and the plus, ampersand
    // and equals sign that would otherwise be read as query syntax.
    const QString text = QStringLiteral("*TOTAL : ₹224.00*\nPh: +91 1 & 2 = 3");
    const QUrl wa = InvoiceDetailScreen::whatsAppLink(QStringLiteral("98765 43210"), text);
    const QString encoded = wa.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(encoded.startsWith(QStringLiteral("https://wa.me/919876543210?text="))) << qPrintable(encoded);
    EXPECT_TRUE(encoded.contains(QStringLiteral("%20")));
    EXPECT_TRUE(encoded.contains(QStringLiteral("%0A")));
    EXPECT_TRUE(encoded.contains(QStringLiteral("%2B91")));
    EXPECT_TRUE(encoded.contains(QStringLiteral("%26")));
    // A bare plus in a query is read as a space by form decoders, so spaces must be %20 and a real
    // plus %2B. The search starts at the question mark to look at the query only.
    EXPECT_FALSE(encoded.mid(encoded.indexOf(u'?')).contains(u'+'));
    // Decoding must give back the whole text; had the ampersand stayed raw, the value would end at
    // "1 ".
    EXPECT_EQ(QUrlQuery(wa).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), text);

    // The address is stored data holding its own question mark and parameters. They must not come
    // out as query items of the link, or the mail would go to further recipients.
    const QUrl mail = InvoiceDetailScreen::mailLink(QStringLiteral("a@b.in?cc=x@y.in&bcc=z@y.in"),
                                                    QStringLiteral("Invoice X/1"), text);
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    const QUrlQuery query(mail);
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("cc")));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("bcc")));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Invoice X/1"));

    // Unlike the WhatsApp link, the number stands in the path with its plus sign kept and its
    // separators removed.
    const QUrl sms = InvoiceDetailScreen::smsLink(QStringLiteral("+91 98765-43210"), text);
    EXPECT_EQ(sms.scheme(), QStringLiteral("sms"));
    EXPECT_EQ(sms.path(), QStringLiteral("+919876543210"));
    EXPECT_EQ(QUrlQuery(sms).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), text);
}

// Follows one PDF from the menu to the share sheet, then checks that its temporary folder lives no
// longer than the screen.
TEST_F(InvoiceShareTest, ADraftSharesItsChallanFromAPrivateFolderThatGoesWithTheScreen) {
    InvoiceDetailScreen* screen = openDetail(challan());
    ASSERT_NE(screen, nullptr);
    QDialog* menu = screen->openShareMenu();
    ASSERT_NE(menu, nullptr);
    menu->findChild<QPushButton*>(QStringLiteral("sharePdf"))->click();
    waitForShare(screen);
    ASSERT_EQ(share->shared.size(), 1u) << qPrintable(snack());
    const auto& shared = share->shared[0];
    EXPECT_EQ(shared.subject, QStringLiteral("Challan Draft")); // a draft holds no number
    ASSERT_EQ(shared.files.size(), 1u);
    EXPECT_EQ(shared.files[0].mimeType, QStringLiteral("application/pdf"));
    const QFileInfo file(shared.files[0].path);
    EXPECT_EQ(file.fileName(), QStringLiteral("Challan_Draft.pdf"));
    EXPECT_EQ(file.absolutePath(), screen->shareFolder());
    // Masks out the owner's bits and demands that neither group nor others may read the folder,
    // since the PDF carries customer data.
    EXPECT_EQ(QFileInfo(screen->shareFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
    // The recorded bytes are written to a file of the test's own, so the text is read from what
    // was handed over at the time of sharing.
    const QString text =
        PdfTools::text(PdfTools::write(files->folder + QStringLiteral("/read.pdf"), shared.firstFileBytes));
    EXPECT_TRUE(text.contains(QStringLiteral("DELIVERY CHALLAN"), Qt::CaseInsensitive)) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Challan No: Draft"))) << qPrintable(text);
    // The stored number must not be printed while the bill is a draft; the line above shows the
    // word Draft in its place.
    EXPECT_FALSE(text.contains(QStringLiteral("V1-ABC-PH/2412/0007"))) << qPrintable(text);

    // Copied before leaving, because the screen that answers shareFolder() is gone after the next
    // two calls.
    const QString folder = screen->shareFolder();
    ASSERT_TRUE(QFileInfo::exists(folder));
    router->maybePop();
    // Deleting with deleteLater waits for an event loop that the test does not run at this level.
    // Sending the DeferredDelete events by hand destroys the screen now, and its folder with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(InvoiceShareTest, ADraftsTextIsItsChallanWithoutTheTaxLines) {
    InvoiceDetailScreen* screen = openDetail(challan());
    ASSERT_NE(screen, nullptr);
    // No wait is needed: the link has been handed to `links` by the time the call returns.
    screen->shareWhatsApp();
    ASSERT_EQ(links->opened.size(), 1u);
    const QUrl link = links->opened[0];
    EXPECT_EQ(link.host(), QStringLiteral("wa.me"));
    EXPECT_EQ(link.path(), QStringLiteral("/919876543210"));
    const QString text = decoded(link, QStringLiteral("text"));
    EXPECT_TRUE(text.contains(QStringLiteral("*DELIVERY CHALLAN*")));
    EXPECT_FALSE(text.contains(QStringLiteral("Taxable Amount")));
}

TEST_F(InvoiceShareTest, ACompletedBillsTextReadsAsTheMessageTheCustomerGets) {
    // The figures agree with each other: 300 taxable plus 18 CGST and 18 SGST make 336, and 200
    // paid leaves 136 due.
    Invoice i = bill(QStringLiteral("C1"), InvoiceStatus::completed, 336, QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    i.invoiceNo = QStringLiteral("V1-ABC-PH/2603/0012");
    i.customerName = QStringLiteral("Ravi Kumar");
    i.customerPhone = QStringLiteral("9876543210");
    i.subtotal = 300;
    i.cgst = 18;
    i.sgst = 18;
    i.paymentMode = QStringLiteral("Cash");
    i.paidAmount = 200;
    i.balanceAmount = 136;
    InvoiceLineItem l = line(QStringLiteral("P1"), 3, 100);
    l.productName = QStringLiteral("Paracetamol 500");
    // Shows up twice in the message, as "Saved" under its line and as the gross discount in the
    // totals.
    l.discount = 12;
    store(i, {l});
    InvoiceDetailScreen* screen = openDetail(i);
    ASSERT_NE(screen, nullptr);
    screen->shareWhatsApp();
    ASSERT_EQ(links->opened.size(), 1u);
    // A row of 25 box-drawing dashes, built apart from the literals because it frames the item
    // list above and below.
    const QString rule(25, QChar(0x2500));
    // Compared as a whole, so a changed space, blank line or line order fails too. GST is one
    // figure, 18 + 18 = 36, and the item row shows 336, its 300 with the tax included.
    const QString expected = QStringLiteral("*Asha Medicals*\n"
                                            "Ph: 9845012345\n"
                                            "\n"
                                            "*INVOICE*\n"
                                            "No: V1-ABC-PH/2603/0012\n"
                                            "Date: 04 Mar 2026\n"
                                            "\n"
                                            "Bill To: *Ravi Kumar*\n"
                                            "Ph: 9876543210\n"
                                            "\n") +
                             rule +
                             QStringLiteral("\n"
                                            "Paracetamol 500\n"
                                            "  3 strip × ₹100.00  =  ₹336.00\n"
                                            "  Saved: ₹12.00\n") +
                             rule +
                             QStringLiteral("\n"
                                            "Gross Discount : -₹12.00\n"
                                            "Taxable Amount : ₹300.00\n"
                                            "GST            : ₹36.00\n"
                                            "*TOTAL : ₹336.00*\n"
                                            "Payment Mode   : Cash\n"
                                            "Balance Due    : ₹136.00\n"
                                            "\n"
                                            "Thank you for your business!\n");
    EXPECT_EQ(decoded(links->opened[0], QStringLiteral("text")), expected);

    // No program for the link: the user is told.
    links->installed = false;
    screen->shareSms();
    EXPECT_EQ(snack(), InvoiceDetailScreen::kNoSms);
}

TEST_F(InvoiceShareTest, TheMenuOffersWhatTheBillCarries) {
    struct Case {
        std::optional<QString> phone;
        std::optional<QString> email;
        bool phoneWays;
        bool emailWays;
    };
    // Blank text counts as missing: three spaces as a phone number or one as an email address
    // switch off the same entries as no value at all. The PDF entry needs neither and stays on in
    // each case.
    for (const Case& c : {Case{QStringLiteral("   "), QStringLiteral("ravi@example.in"), false, true},
                          Case{QStringLiteral("9876543210"), std::nullopt, true, false},
                          Case{std::nullopt, QStringLiteral(" "), false, false}}) {
        InvoiceDetailScreen* screen = openDetail(challan(c.phone, c.email));
        ASSERT_NE(screen, nullptr);
        QDialog* menu = screen->openShareMenu();
        ASSERT_NE(menu, nullptr);
        const auto entry = [menu](const char* id) { return menu->findChild<QPushButton*>(QString::fromLatin1(id)); };
        EXPECT_TRUE(entry("sharePdf")->isEnabled());
        // Entries without a contact stay in the menu but disabled, with the reason as their
        // tooltip, so findChild must find them in every case.
        for (const char* id : {"whatsAppPdf", "whatsAppText", "sms"}) {
            EXPECT_EQ(entry(id)->isEnabled(), c.phoneWays) << id;
            if (!c.phoneWays) {
                EXPECT_EQ(entry(id)->toolTip(), QStringLiteral("No phone number on this invoice"));
            }
        }
        for (const char* id : {"emailPdf", "emailText"}) {
            EXPECT_EQ(entry(id)->isEnabled(), c.emailWays) << id;
            if (!c.emailWays) {
                EXPECT_EQ(entry(id)->toolTip(), QStringLiteral("No email address on this invoice"));
            }
        }
        if (c.phoneWays) {
            // The tooltip names the customer and shows the number as stored, not the form the link
            // uses.
            EXPECT_EQ(entry("sms")->toolTip(), QStringLiteral("To Ravi Kumar · 9876543210"));
        }
        // Closes the menu before the next case opens a screen and a menu of its own.
        menu->reject();
    }
}

TEST_F(InvoiceShareTest, ThePdfForWhatsAppCopiesTheNumberOnlyWhenTheUserGoesOn) {
    InvoiceDetailScreen* screen = openDetail(challan(QStringLiteral("+91 98765-43210")));
    ASSERT_NE(screen, nullptr);
    // A known text on the clipboard makes it visible whether the dialog touched it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    screen->shareWhatsAppPdf();
    auto* ask = dialog<QDialog>(QStringLiteral("whatsAppPdfDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Send Invoice PDF via WhatsApp"));
    ask->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    // Lets anything queued by the cancelled dialog run first, so the two checks below would notice
    // a late copy or share.
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(share->shared.empty());

    // Asks again from the start: the cancelled dialog left nothing behind that would skip the
    // question.
    screen->shareWhatsAppPdf();
    ask = dialog<QDialog>(QStringLiteral("whatsAppPdfDialog"));
    ASSERT_NE(ask, nullptr);
    ask->findChild<QPushButton*>(QStringLiteral("copyAndShare"))->click();
    waitForShare(screen);
    // The copy is the number as stored, with its spaces and hyphen, not the cleaned digits of the
    // link.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("+91 98765-43210"));
    ASSERT_EQ(share->shared.size(), 1u);
    EXPECT_EQ(share->shared[0].subject, QStringLiteral("Challan Draft"));
}

TEST_F(InvoiceShareTest, TheExportsRoundTheQuantityOnPaperOnlyAndShowTheRateWithAFraction) {
    // 2.5 at 90 is 225, and 18 percent on it is 40.50, which makes the total of 265.50.
    Invoice i = bill(QStringLiteral("E1"), InvoiceStatus::completed, 265.5);
    InvoiceLineItem l = line(QStringLiteral("P1"), 2.5, 90, 18);
    l.amount = 225;
    store(i, {l});
    InvoiceDetailScreen* screen = openDetail(i);
    ASSERT_NE(screen, nullptr);
    // One spy serves both exports: each wait returns on the next signal, so the second does not
    // end on the first one's.
    QSignalSpy exported(screen, &InvoiceDetailScreen::exportFinished);

    screen->exportPdf();
    ASSERT_TRUE(exported.wait(10000));
    ASSERT_EQ(files->shared.size(), 1u);
    const QString pdf =
        PdfTools::text(PdfTools::write(files->folder + QStringLiteral("/lines.pdf"), files->shared[0].bytes));
    // pdftotext reads the one-row table column by column.
    for (const char* cell :
         {"Batch No NO-P1", "Qty 3 ", "Rate (Rs.) Rs. 90.00", "GST % 18.0%", "Amount (Rs.) Rs. 225.00"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(cell))) << cell << " in " << qPrintable(pdf);
    EXPECT_TRUE(pdf.contains(QStringLiteral("Total: Rs. 265.50")));

    screen->exportExcel();
    ASSERT_TRUE(exported.wait(10000));
    ASSERT_EQ(files->written.size(), 1u);
    const XlsxReader::Book book = XlsxReader::read(files->written[0]);
    // Zero means not found, as sheet rows count from 1. Searching for the heading keeps the test
    // independent of how many title rows stand above the table.
    int header = 0;
    for (int r = 1; r <= book.lastRow && !header; ++r)
        if (book.text(QStringLiteral("A%1").arg(r)) == QStringLiteral("Product Name")) header = r;
    ASSERT_GT(header, 0);
    const QString row = QString::number(header + 1);
    // Type "n" is a numeric cell. The sheet keeps the exact 2.5 as a number that can be added up,
    // where the paper shows 3.
    EXPECT_EQ(book.cells.value(QStringLiteral("E") + row).type, QStringLiteral("n"));
    EXPECT_EQ(book.text(QStringLiteral("E") + row), QStringLiteral("2.5"));
    EXPECT_EQ(book.text(QStringLiteral("J") + row), QStringLiteral("18"));
}

TEST_F(InvoiceShareTest, TheSharedPdfsFooterAddsTheRowsTaxesAndRoundOffUpToItsTotal) {
    // 84.27 taxed 7.58 + 7.58 and 64.83 taxed 1.62 + 1.62 come to 167.50, billed as 168.
    product(QStringLiteral("P1"), 99.44, 18);
    // Prices that include tax: 64.83 with 5 percent is 68.07, as 84.27 with 18 percent is 99.44.
    product(QStringLiteral("P2"), 68.07, 5);
    const Invoice sold = sell(InvoiceStatus::completed,
                              {line(QStringLiteral("P1"), 1, 84.27, 18), line(QStringLiteral("P2"), 1, 64.83, 5)});
    // Guards the premise: without a total rounded from 167.50 to 168 there would be no round-off
    // row to test.
    ASSERT_EQ(sold.totalAmount, 168.0);
    InvoiceDetailScreen* screen = openDetail(sold);
    ASSERT_NE(screen, nullptr);
    QSignalSpy exported(screen, &InvoiceDetailScreen::exportFinished);
    screen->exportPdf();
    ASSERT_TRUE(exported.wait(10000));
    ASSERT_EQ(files->shared.size(), 1u);
    const QString pdf =
        PdfTools::text(PdfTools::write(files->folder + QStringLiteral("/shared.pdf"), files->shared[0].bytes));

    // Works in whole paise, as a sum of doubles could miss equality by a tiny fraction.
    const auto paiseOf = [](const QString& figure) { return std::llround(figure.toDouble() * 100); };
    // Every footer row, in the order a reader meets them.
    QStringList labels;
    qint64 footerSum = 0;
    // The minus sign is optional because a round-off or discount may lower the total. "Total" is
    // not among the labels, so the sum is not counted into itself.
    static const QRegularExpression row(QStringLiteral(
        "(Taxable Amount|CGST|SGST|IGST|Delivery Charges|Discount|Round Off): Rs\\. (-?[0-9]+\\.[0-9]{2})"));
    for (auto it = row.globalMatch(pdf); it.hasNext();) {
        const auto m = it.next();
        labels << m.captured(1);
        footerSum += paiseOf(m.captured(2));
    }
    // An exact list also proves that rows without a value, such as IGST or Discount, are left out.
    EXPECT_EQ(labels, (QStringList{"Taxable Amount", "CGST", "SGST", "Round Off"})) << qPrintable(pdf);
    const auto total = QRegularExpression(QStringLiteral("Total: Rs\\. ([0-9]+\\.[0-9]{2})")).match(pdf);
    ASSERT_TRUE(total.hasMatch()) << qPrintable(pdf);
    EXPECT_EQ(total.captured(1), QStringLiteral("168.00"));
    // In paise: 14910 + 920 + 920 + 50 = 16800.
    EXPECT_EQ(footerSum, paiseOf(total.captured(1))) << qPrintable(pdf);
    // The rows add up to the taxable amount the footer starts with.
    for (const char* figure : {"Taxable Amount: Rs. 149.10", "CGST: Rs. 9.20", "SGST: Rs. 9.20", "Round Off: Rs. 0.50",
                               "Rs. 84.27", "Rs. 64.83"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(figure))) << figure << " in " << qPrintable(pdf);
}

} // namespace
} // namespace invoice_screens

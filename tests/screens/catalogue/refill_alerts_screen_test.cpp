/*
 * Drives the refill alerts screen against a real database, with a recording opener in place of the
 * one that would launch a dialer or a chat. The first two tests call the screen's static helpers
 * for links and labels and need no fixture. The others sign in, store reminders, build the screen
 * and act on it, then read back the snack bar text, the stored line item and the recorded links.
 * Reminders have to be stored before the screen is built, because the tests rely on its first load
 * to list them.
 */
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "catalogue_screen_fixture.h"
#include "database/core/table_ops.h"
#include "database/daos/invoice_dao.h"
#include "screens/catalogue/refill_alerts_screen.h"
#include "widgets/paged_list_view.h"
#include "screens/catalogue/reminder_row_delegate.h"
#include "utils/error_handler.h"
#include "utils/url_opener.h"
#include "widgets/app_theme.h"
#include "widgets/confirmation_dialog.h"
#include "support/named_child.h"

using namespace catalogue_screens;

namespace {

using Filter = RefillAlertsScreen::Filter;

// Stands in for the system's link handling: open() keeps each URL in call order and reports
// success, so a test can check both what was opened and that nothing was. Clearing `available`
// makes canOpen() refuse, which is how a device without a dialer is played.
class RecordingUrlOpener : public UrlOpener {
public:
    bool canOpen(const QUrl&) override { return available; }
    bool open(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    bool available = true;
    std::vector<QUrl> opened;
};

// Adds to the catalogue fixture what these tests share: building a loaded screen, waiting for an
// action to finish, storing reminders, and answering the dismiss dialog. Rows are listed by days
// remaining, so the indexes used in the tests follow the `days` given to reminder().
class RefillAlertsScreenTest : public CatalogueScreenTest {
protected:
    // Returns once the first load has ended, whether it succeeded or failed, so callers can read
    // the list or the snack bar at once. A timeout is reported with EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    RefillAlertsScreen* screen() {
        router->go(QStringLiteral("/"));
        auto* s = new RefillAlertsScreen(ctx(), links);
        router->pushScreen(s);
        EXPECT_TRUE(processEventsUntil([&] { return !s->isLoading(); }));
        return s;
    }
    // Runs `act` and waits for the screen's settled signal. The connection is made before `act`
    // runs, so a signal emitted during the call itself is not missed. It returns false on a
    // timeout, which callers turn into a failure with ASSERT_TRUE.
    static bool settled(RefillAlertsScreen* s, const std::function<void()>& act) {
        bool done = false;
        const auto connection = QObject::connect(s, &RefillAlertsScreen::settled, [&] { done = true; });
        act();
        const bool ok = processEventsUntil([&] { return done; });
        // The slot writes to the local `done` by reference, so it has to be disconnected before
        // this function returns; a later settled signal would otherwise write to a dead variable.
        QObject::disconnect(connection);
        return ok;
    }
    // A bill of its own customer whose 30 days end `days` days from today.
    void reminder(const QString& id, int days, const std::optional<QString>& phone = QStringLiteral("98765-43210"),
                  bool notified = false) {
        // Midnight of the test's day, so that the day arithmetic below does not depend on the time
        // of day in kNow.
        const QDateTime today(kNow.date(), QTime(0, 0));
        InvoicesCompanion inv;
        inv.invoiceId = QStringLiteral("INV-") + id;
        inv.vendorId = kVendor;
        // With a 30 day supply, `days` = 2 puts the bill 28 days back and its end two days ahead;
        // `days` = -4 would put it 34 days back. The 7200 seconds set the bill at 02:00 rather
        // than exactly on the day boundary.
        inv.invoiceDate = today.addDays(days - 30).addSecs(7200);
        inv.status = InvoiceStatus::completed;
        inv.customerId = QStringLiteral("C-") + id;
        inv.customerName = QStringLiteral("Customer ") + id;
        inv.customerPhone = phone;
        sql::insert(db().connection(), inv);
        InvoiceLineItemsCompanion line;
        line.lineItemId = id;
        line.invoiceId = QStringLiteral("INV-") + id;
        line.vendorId = kVendor;
        line.productId = QStringLiteral("P-") + id;
        line.productName = QStringLiteral("Syrup ") + id;
        line.durationDays = qint64(30);
        // A follow-up time is what makes a reminder count as notified; without one it stays
        // pending.
        if (notified) line.refillAlertFollowUpAt = kNow.addDays(-1);
        sql::insert(db().connection(), line);
    }
    // Has to be called before the action that opens the dialog. The zero timer fires once events
    // are next processed, including inside the dialog's own modal loop, where the caller is held
    // until somebody answers.
    void answerConfirmation(bool confirm) {
        QTimer::singleShot(0, [=] {
            processEventsUntil([&] { return qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget()); });
            auto* dialog = qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget());
            // If no confirmation appeared within the wait there is nothing to answer, and the
            // test's own checks are left to report it.
            if (!dialog) return;
            if (confirm)
                dialog->confirmButton()->click();
            else
                dialog->reject();
        });
    }
    // Reads the stored row afresh on each call, so it shows what was written rather than what the
    // screen holds. The result is dereferenced unchecked: the id must be one that reminder()
    // stored.
    InvoiceLineItemRow line(const QString& id) { return *db().invoiceDao().getLineItemByLineItemId(id); }

    // Shared with the screen, so a test can read the links it opened and change `available` while
    // the screen is in use.
    std::shared_ptr<RecordingUrlOpener> links = std::make_shared<RecordingUrlOpener>();
};

TEST(RefillLinks, WhatsAppGetsDigitsWithTheCountryCodeAndCallsGetOnlyDigits) {
    // Ten digits left after stripping get 91 in front, so 98765-43210 becomes 919876543210. The
    // other two lengths here, twelve digits with the code already there and eleven with a leading
    // 0, are passed on without a prefix.
    const std::pair<const char*, const char*> chat[] = {{"98765-43210", "919876543210"},
                                                        {"+91 98765 43210", "919876543210"},
                                                        {"09876543210", "09876543210"},
                                                        {"98765 43210", "919876543210"}};
    for (const auto& [phone, digits] : chat)
        EXPECT_EQ(RefillAlertsScreen::whatsAppNumber(QString::fromLatin1(phone)), QString::fromLatin1(digits)) << phone;
    // A call link keeps a leading plus but drops spaces, dashes and other characters, so the `;x`
    // cannot end up in the tel: address. Unlike the chat number, it gains no country code.
    const std::pair<const char*, const char*> calls[] = {
        {"98765 43210;x", "tel:9876543210"}, {"+91 98765 43210", "tel:+919876543210"}, {"0-80-2222", "tel:0802222"}};
    for (const auto& [phone, link] : calls)
        EXPECT_EQ(RefillAlertsScreen::callLink(QString::fromLatin1(phone))->toString(), QString::fromLatin1(link))
            << phone;
    // Text without a single digit gives no link at all rather than an empty `tel:`.
    for (const char* none : {"", "  ", "n/a"}) EXPECT_FALSE(RefillAlertsScreen::callLink(QString::fromLatin1(none)));

    const QUrl chatLink = RefillAlertsScreen::whatsAppLink(
        QStringLiteral("98765 43210"),
        RefillAlertsScreen::whatsAppMessage(QStringLiteral("Asha & Co"), QStringLiteral("Rao Medicals"),
                                            QStringLiteral("Syrup?")));
    // Compared in fully encoded form because the ampersand in the customer's name and the question
    // mark in the product's must reach the message as %26 and %3F. A bare ampersand would end the
    // text parameter early and cut the message off after "Asha ".
    EXPECT_EQ(chatLink.toString(QUrl::FullyEncoded),
              QStringLiteral("https://wa.me/919876543210?text=Hello%20Asha%20%26%20Co%2C%20this%20is%20a%20reminder%20"
                             "from%20Rao%20Medicals%20regarding%20your%20refill%20for%20Syrup%3F.%20Would%20you%20like%"
                             "20us%20to%20prepare%20it%20for%20you%3F"));
}

TEST(RefillLabels, BadgesAndDayTextsFollowTheDaysRemaining) {
    struct Case {
        int days;
        const char* badge;
        const char* daysLabel;
    };
    // The cases sit on the edges of each band: 0 has its own label, 1 and 3 are the two ends of
    // SOON, and 4 is the first value whose badge spells out the number. A negative count is shown
    // without its sign, so -4 reads as 4 days ago.
    const Case cases[] = {{-4, "OVERDUE", "Finished 4 days ago"},
                          {0, "TODAY", "Finishing Today"},
                          {1, "SOON", "In 1 days"},
                          {3, "SOON", "In 3 days"},
                          {4, "IN 4 DAYS", "In 4 days"}};
    for (const Case& c : cases) {
        EXPECT_EQ(RefillAlertsScreen::urgencyBadge(c.days).first, QString::fromLatin1(c.badge)) << c.days;
        EXPECT_EQ(RefillAlertsScreen::daysLabel(c.days), QString::fromLatin1(c.daysLabel)) << c.days;
    }
    RefillAlertItem soon;
    soon.daysRemaining = 1;
    EXPECT_TRUE(RefillAlertsScreen::isUrgent(soon));
    // The days stay at 1, so the notification time alone is what ends the urgency.
    soon.notifiedAt = kNow;
    EXPECT_FALSE(RefillAlertsScreen::isUrgent(soon));
}

TEST_F(RefillAlertsScreenTest, WithoutTheRightOnlyTheLockShows) {
    // The role is given one right, for sales, which does not cover refill alerts.
    signIn(QStringLiteral("cashier"), {QStringLiteral("sales_view")});
    RefillAlertsScreen* s = screen();
    EXPECT_TRUE(s->isDenied());
    const QLabel* line = s->findChild<QLabel*>(QStringLiteral("deniedText"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), QStringLiteral("You do not have permission to view refill alerts."));
}

// Under the application's own style a push button is filled blue; a chip that is off must still
// show its coloured label on white, or "Today" is blue on blue.
TEST_F(RefillAlertsScreenTest, AFilterChipThatIsOffShowsItsLabelOnWhite) {
    signIn();
    RefillAlertsScreen* s = screen();
    ASSERT_TRUE(s);
    // On the screen's window rather than the application, whose style every test shares.
    s->window()->setStyleSheet(AppTheme::lightTheme().styleSheet);
    for (const auto filter : {RefillAlertsScreen::Filter::today, RefillAlertsScreen::Filter::all}) {
        // Two chips are taken to cover both states, and the expected fill is chosen from the
        // chip's actual state rather than from its name.
        QPushButton* chip = s->chip(filter);
        ASSERT_TRUE(chip);
        const QImage face = chip->grab().toImage();
        // Sampled at mid width near the top edge, to hit the chip's fill rather than the letters
        // of its label.
        const QColor inside = face.pixelColor(face.width() / 2, 3);
        if (chip->isChecked())
            EXPECT_NE(inside, QColor(Qt::white)) << "a chip that is on is filled";
        else
            EXPECT_EQ(inside, QColor(Qt::white)) << chip->text().toStdString();
    }
}

TEST_F(RefillAlertsScreenTest, CallsAndMessagesOpenTheirLinksAndMarkTheCustomerOnce) {
    signIn();
    reminder(QStringLiteral("A"), 2);
    reminder(QStringLiteral("B"), 5, QString());
    reminder(QStringLiteral("C"), 6, std::nullopt);
    RefillAlertsScreen* s = screen();
    // Listed by days remaining, A, B and C are rows 0, 1 and 2. B has a phone that is present but
    // empty and C has none stored; the card shows these two differently, yet both must count as
    // having no number.
    ASSERT_EQ(s->listedItems().size(), 3u);
    const auto phoneText = [&](int i) { return s->cardData(i, ReminderRowDelegate::PhoneRole).toString(); };
    EXPECT_EQ(phoneText(1), QString());
    EXPECT_EQ(phoneText(2), QStringLiteral("No Phone"));
    // The wide bar offers five chips.
    EXPECT_TRUE(s->chip(Filter::nextWeek)->isHidden());
    EXPECT_FALSE(s->chip(Filter::soon)->isHidden());

    // A customer without a number shows Call and WhatsApp turned off, and says why.
    for (int i : {0, 1, 2}) {
        for (const char* action : {"call", "whatsApp"}) {
            const QVariantMap b = s->cardAction(i, QString::fromLatin1(action));
            // cardAction() gives an empty map for an action the card does not show, so this tells
            // a button that is turned off from one that is absent.
            ASSERT_FALSE(b.isEmpty()) << action;
            EXPECT_EQ(b.value(QStringLiteral("enabled")).toBool(), i == 0) << i << action;
            EXPECT_EQ(b.value(QStringLiteral("tip")).toString(), i == 0 ? QString() : RefillAlertsScreen::kNoPhoneNumber)
                << i << action;
        }
    }
    for (int i : {1, 2}) {
        // Calls the handlers directly, past the buttons that are turned off, to show that they
        // check the number themselves. They still emit settled when they refuse, or this wait
        // would time out.
        ASSERT_TRUE(settled(s, [&] { s->call(i); }));
        EXPECT_EQ(snack(), QStringLiteral("No phone number available"));
        ASSERT_TRUE(settled(s, [&] { s->sendWhatsApp(i); }));
        EXPECT_EQ(snack(), QStringLiteral("No phone number available"));
    }
    EXPECT_TRUE(links->opened.empty());

    ASSERT_TRUE(settled(s, [&] { s->sendWhatsApp(0); }));
    ASSERT_EQ(links->opened.size(), 1u);
    EXPECT_TRUE(links->opened[0].toString().startsWith(QStringLiteral("https://wa.me/919876543210?text=Hello")));
    EXPECT_EQ(snack(), QStringLiteral("Customer A marked as notified"));
    const QDateTime first = *line(QStringLiteral("A")).refillAlertFollowUpAt;
    // The clock moves ten minutes so that a second write of the follow-up time would differ from
    // the first. Without this step, the equality check below would hold even if the time had been
    // overwritten.
    terminal->clock->set(kNow.addSecs(600));
    ASSERT_TRUE(settled(s, [&] { s->call(0); }));
    ASSERT_EQ(links->opened.size(), 2u);
    EXPECT_EQ(links->opened[1].toString(), QStringLiteral("tel:9876543210"));
    EXPECT_EQ(*line(QStringLiteral("A")).refillAlertFollowUpAt, first);

    // With the opener now refusing, the count of opened links must stay at 2: the screen asks
    // canOpen() before it opens anything.
    links->available = false;
    ASSERT_TRUE(settled(s, [&] { s->call(0); }));
    EXPECT_EQ(snack(), QStringLiteral("Could not launch dialer"));
    EXPECT_EQ(SnackBar::current(window.get())->kind(), SnackBar::Kind::error);
    EXPECT_EQ(links->opened.size(), 2u);
}

TEST_F(RefillAlertsScreenTest, MarkingUnderPendingMovesOneCountAndExportsTakeTheSelection) {
    signIn();
    // R0 to R9 end 0 to 9 days from today, so the row index equals the number in the id. R5 to R9
    // are already notified, which leaves five pending.
    for (int i = 0; i < 10; ++i) reminder(QStringLiteral("R%1").arg(i), i, QStringLiteral("900"), i >= 5);
    RefillAlertsScreen* s = screen();
    ASSERT_EQ(s->listedItems().size(), 10u);
    EXPECT_EQ(s->chip(Filter::pending)->text(), QStringLiteral("Pending (5)"));
    EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("records"))->text(), QStringLiteral("10 records found"));

    s->setSelected(2, true);
    s->setSelected(7, true);
    EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("selectedCount"))->text(), QStringLiteral("2 Selected"));
    EXPECT_FALSE(namedChild<QCheckBox>(s, QStringLiteral("selectAll"))->isChecked());
    const catalogue::PdfTable pdf = s->pdfTable();
    EXPECT_EQ(pdf.rows.size(), 2u);
    // The total counts the two exported rows, R2 and R7, while the pending figure still covers the
    // whole list: of the two selected only R2 is pending, yet the footer says 5.
    EXPECT_EQ(pdf.footer, QStringLiteral("Total: 2  |  Pending: 5"));
    EXPECT_EQ(s->workbookTable().rows.size(), 2u);

    s->setFilter(Filter::pending);
    // Under this filter R0 to R4 are listed. Marking row 0 takes R0 out of the list at once, and
    // the chip counts move from 5 and 5 to 4 and 6.
    ASSERT_EQ(s->listedItems().size(), 5u);
    ASSERT_TRUE(settled(s, [&] { s->markAsNotified(0); }));
    EXPECT_EQ(s->listedItems().size(), 4u);
    EXPECT_EQ(s->chip(Filter::pending)->text(), QStringLiteral("Pending (4)"));
    EXPECT_EQ(s->chip(Filter::notified)->text(), QStringLiteral("Notified (6)"));
    EXPECT_TRUE(line(QStringLiteral("R0")).refillAlertFollowUpAt.has_value());

    // Select All marks only what is listed.
    namedChild<QCheckBox>(s, QStringLiteral("selectAll"))->click();
    s->setFilter(Filter::all);
    // The five are R1 to R4, ticked by Select All under Pending, and R7, which kept its tick while
    // the filter hid it. R2 was ticked before and is not counted twice. With all ten listed again,
    // five ticks are not enough for the Select All box to be on.
    EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("selectedCount"))->text(), QStringLiteral("5 Selected"));
    EXPECT_FALSE(namedChild<QCheckBox>(s, QStringLiteral("selectAll"))->isChecked());
}

// The card's tick box and actions take a click; an action that cannot be taken takes nothing, and the
// click never reaches the card under it.
TEST_F(RefillAlertsScreenTest, ClicksOnACardsTickBoxAndActionsTakeThemWhereTheyStand) {
    signIn();
    reminder(QStringLiteral("A"), 2);
    reminder(QStringLiteral("B"), 5, std::nullopt);
    RefillAlertsScreen* s = screen();
    ASSERT_EQ(s->listedItems().size(), 2u);
    QWidget* viewport = namedChild<PagedListView>(s, QStringLiteral("refillList"))->viewport();
    // Lays the rows out now, since the rectangles asked for below come from row positions and the
    // clicks are sent to those positions.
    namedChild<PagedListView>(s, QStringLiteral("refillList"))->doItemsLayout();
    // Sends a real click to the viewport, where an item view receives its mouse events. A failed
    // ASSERT here leaves just the lambda, not the test.
    const auto click = [&](const QRect& where) {
        ASSERT_TRUE(where.isValid());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, where.center());
    };

    click(s->checkRect(1));
    EXPECT_TRUE(s->listedItems()[1].isSelected);
    EXPECT_TRUE(s->cardData(1, ReminderRowDelegate::CheckedRole).toBool());
    EXPECT_EQ(namedChild<QLabel>(s, QStringLiteral("selectedCount"))->text(), QStringLiteral("1 Selected"));
    click(s->checkRect(1));
    EXPECT_FALSE(s->listedItems()[1].isSelected);
    // A press on the box let go elsewhere ticks nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, s->checkRect(1).center());
    // The release lands on the other row's box, so this also shows that neither the row pressed
    // nor the row released on is ticked.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, s->checkRect(0).center());
    EXPECT_FALSE(s->listedItems()[0].isSelected);
    EXPECT_FALSE(s->listedItems()[1].isSelected);

    // B has no number: its Call is shown, turned off.
    click(s->actionRect(1, QStringLiteral("call")));
    // Lets queued work run first, so that a link opened a moment late would still be caught.
    QCoreApplication::processEvents();
    EXPECT_TRUE(links->opened.empty());

    ASSERT_TRUE(settled(s, [&] { click(s->actionRect(0, QStringLiteral("whatsApp"))); }));
    ASSERT_EQ(links->opened.size(), 1u);
    EXPECT_TRUE(links->opened[0].toString().startsWith(QStringLiteral("https://wa.me/919876543210")));
    // Notified, A shows the sign in place of the mark button.
    EXPECT_TRUE(s->cardAction(0, QStringLiteral("markNotified")).isEmpty());
    EXPECT_TRUE(s->cardAction(0, QStringLiteral("notifiedIcon"))
                    .value(QStringLiteral("tip"))
                    .toString()
                    .startsWith(QStringLiteral("Notified on ")));
    // Marking needs no phone number, so B can be marked by hand although its Call and WhatsApp are
    // turned off.
    ASSERT_TRUE(settled(s, [&] { click(s->actionRect(1, QStringLiteral("markNotified"))); }));
    EXPECT_TRUE(line(QStringLiteral("B")).refillAlertFollowUpAt.has_value());
}

TEST_F(RefillAlertsScreenTest, AFailingDismissSaysSoAndKeepsTheList) {
    signIn();
    reminder(QStringLiteral("A"), 2);
    reminder(QStringLiteral("B"), 4);
    RefillAlertsScreen* s = screen();
    answerConfirmation(true);
    // The answer was queued on the line before, because dismiss() waits on the confirmation.
    ASSERT_TRUE(settled(s, [&] { s->dismiss(0); }));
    EXPECT_EQ(snack(), QStringLiteral("Reminder dismissed"));
    // A has left the list, so B moves up to row 0 and is the one the second dismiss below acts on.
    // A's row stays in the database with its dismissed flag set.
    ASSERT_EQ(s->listedItems().size(), 1u);
    EXPECT_TRUE(line(QStringLiteral("A")).refillAlertDismissed);

    // The right was taken away while the screen stayed open: the service refuses.
    User cashier = testUser(kVendor, QStringLiteral("cashier"));
    cashier.permissions = {QStringLiteral("sales_view")};
    // Swaps the user behind the open screen without rebuilding it, so the screen still offers the
    // dismissal and asks for confirmation, and the refusal comes after that.
    ctx().auth().setCurrentUser(cashier);
    answerConfirmation(true);
    ASSERT_TRUE(settled(s, [&] { s->dismiss(0); }));
    EXPECT_EQ(snack(), AppErrorHandler::kForbidden);
    EXPECT_EQ(SnackBar::current(window.get())->kind(), SnackBar::Kind::error);
    EXPECT_EQ(s->listedItems().size(), 1u);
    EXPECT_FALSE(line(QStringLiteral("B")).refillAlertDismissed);
}

TEST_F(RefillAlertsScreenTest, AFailedLoadShowsItsMessage) {
    // Sets a user without going through signIn(), so the load finds no initialized database. The
    // screen must still leave its loading state, or screen() would report a timeout.
    ctx().auth().setCurrentUser(testUser(kVendor));
    RefillAlertsScreen* s = screen();
    EXPECT_EQ(snack(), QStringLiteral("Error loading refills: ") + DatabaseService::kNotInitialized);
    EXPECT_EQ(SnackBar::current(window.get())->kind(), SnackBar::Kind::error);
    EXPECT_TRUE(s->listedItems().empty());
}

} // namespace

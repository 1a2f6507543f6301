// The support screens over the stand-in cloud: the list's rows and ages, the thread with its reply
// bar, the new-ticket form, and which way back reads the list again.

#include <QApplication>
#include <QJsonArray>
#include <QFrame>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "cloud_standin_server.h"
#include "config/app_router.h"
#include "screens/support/new_ticket_screen.h"
#include "screens/support/support_routes.h"
#include "screens/support/support_texts.h"
#include "screens/support/support_ticket_detail_screen.h"
#include "screens/support/support_tickets_screen.h"
#include "services/session/auth_service.h"
#include "support/app_context_fixture.h"
#include "support/named_child.h"
#include "utils/secure_storage_wrapper.h"
#include "widgets/busy_button.h"
#include "widgets/elided_label.h"
#include "widgets/snack_bar.h"

namespace {

// The list's GET and the form's POST share this path, so an override or a request count needs the
// method as well. A reply goes to this path plus the ticket's id and "/reply".
const QString kTickets = QStringLiteral("/api/v1/sync/support/tickets");
// The fixed "now" that every expected age counts from. It is in local time because older updates
// show a calendar date; noon leaves hours to spare on both sides, so eight days back is 5 March
// even if the clocks change in between.
const QDateTime kNow(QDate(2025, 3, 13), QTime(12, 0), Qt::LocalTime);

// The conversion to UTC is what makes Qt write the trailing "Z"; a local time would come out
// without it and name no zone.
QString isoZ(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }

// What the screens show, read by the names their widgets carry.

// A ticket row's part: "subject", "status", "priority" or "age" ("" when there is no such row).
QString rowText(const QWidget* list, int index, const char* part) {
    // An index means the tile's place in the order findChildren meets it, which the tests take to
    // be the order of the list.
    const QList<QFrame*> rows = list->findChildren<QFrame*>(QStringLiteral("ticketTile"));
    // An index out of range gives an empty text, so a missing row fails its comparison instead of
    // crashing the test.
    if (index < 0 || index >= rows.size()) return {};
    const QString name = QString::fromLatin1(part);
    // The subject's label may cut its text to fit the width, so the full text is compared, not the
    // drawn one.
    if (name == QLatin1String("subject")) return namedChild<ElidedLabel>(rows[index], name)->fullText();
    // Only the status has a widget name that differs from its part name ("statusChip"); "priority"
    // and "age" are looked up as they are.
    const auto* l =
        rows[index]->findChild<QLabel*>(name == QLatin1String("status") ? QStringLiteral("statusChip") : name);
    return l ? l->text() : QString();
}
// The thread's bubbles in their order: each one's label ("You", the sender's name or "Support"),
// text and time, and whether it stands at the right.
struct BubbleView {
    QString label;
    QString text;
    QString time;
    // Read from the bubble's "fromShop" property, not measured from its position on the screen.
    bool right = false;
};
std::vector<BubbleView> bubblesOf(const QWidget* thread) {
    std::vector<BubbleView> out;
    // The bubbles come in the order findChildren meets them, so the tests' indexes follow the
    // order in which the thread added them.
    for (const QFrame* b : thread->findChildren<QFrame*>(QStringLiteral("messageBubble")))
        out.push_back({namedChild<QLabel>(b, QStringLiteral("bubbleLabel"))->text(),
                       namedChild<QLabel>(b, QStringLiteral("bubbleText"))->text(),
                       namedChild<QLabel>(b, QStringLiteral("bubbleTime"))->text(), b->property("fromShop").toBool()});
    return out;
}
// The message under the form's "subject" or "description" ("" while it shows none).
QString fieldMessage(const QWidget* form, const char* field) {
    const auto* message = namedChild<QLabel>(form, QString::fromLatin1(field) + QStringLiteral("Message"));
    // isHidden() tells whether the label itself was hidden. Unlike isVisible() it does not depend
    // on the parents being shown, so the answer holds even while the form is covered.
    return message->isHidden() ? QString() : message->text();
}
// Whether the thread's reply bar is part of it (it is left out for a closed ticket).
bool hasReplyBar(const QWidget* thread) { return !namedChild<QWidget>(thread, QStringLiteral("replyBar"))->isHidden(); }
// The note banner's text, or none when there is no banner.
std::optional<QString> noteText(const QWidget* thread) {
    // No banner and a banner with an empty text are different results here, which is why an
    // optional is returned and not a plain string.
    if (const auto* note = thread->findChild<QLabel*>(QStringLiteral("adminNote"))) return note->text();
    return std::nullopt;
}

// Runs the real screens, router and app context against a cloud server started for each test. The
// server is declared first, so it is destroyed last and outlives the context, router and window
// that depend on it.
class SupportScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A start that returns 0 has failed; the fatal assertion then keeps the test body from
        // running. The server has to be up before its baseUrl() is handed to the app context.
        ASSERT_NE(server.start(), 0);
        demo = server.seedDemo();
        terminal = std::make_unique<TestAppContext>(server.baseUrl());
        terminal->clock->set(kNow);
        // The signed-in user carries the seeded shop's and user's ids, so tickets added for
        // demo.vendorId are the ones this terminal's screens get.
        User admin = testUser(demo.vendorId);
        admin.userId = demo.userId;
        ctx().auth().setCurrentUser(admin);
        // The token is issued by the same server for the same user and stored under the key
        // AuthService names, which stands in for a login.
        ctx().secureStorage().write(AuthService::kAuthTokenKey,
                                    server.issueAccessToken(demo.userId, QStringLiteral("COUNTER-1"), 3600));
        router = std::make_unique<AppRouter>([](const QString&) { return std::optional<QString>(); });
        // A blank root gives the support list something to lie on when openList() pushes it.
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) { return new QWidget; });
        registerSupportRoutes(*router, ctx());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the view to the layout makes the window its parent, so the window's end is also
        // the end of the view.
        layout->addWidget(router->view());
        window->resize(1000, 700);
        // The window has to be shown: snackText() asks for isVisible(), which is false for any
        // child of a window that is not.
        window->show();
        router->go(QStringLiteral("/"));
    }

    void TearDown() override {
        // Workers still running may use the app context, so the pool is drained before anything is
        // destroyed. The window then goes first, and the context last because the routes were
        // registered with it.
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        terminal.reset();
    }

    // The first star opens the unique_ptr, the second is TestAppContext's own operator that gives
    // the AppContext.
    AppContext& ctx() { return **terminal; }

    // Opens the list and waits for its first load.
    SupportTicketsScreen* openList() {
        router->push(QStringLiteral("/support-tickets"));
        auto* list = qobject_cast<SupportTicketsScreen*>(router->currentScreen());
        // Null tells the caller that some other screen came up, hence the ASSERT_NE after each
        // call.
        if (!list) return nullptr;
        waitFor([list] { return !list->isLoading(); });
        return list;
    }
    template <class Screen>
    Screen* top() const {
        // Gives null when the current screen is of another type, so this also serves to check
        // which screen is on top.
        return qobject_cast<Screen*>(router->currentScreen());
    }
    // Keeps the event loop running until `done` holds or the limit is reached. The result tells
    // which of the two it was, so a wait that matters is wrapped in ASSERT_TRUE.
    static bool waitFor(const std::function<bool()>& done) { return processEventsUntil(done, 15000); }

    int requests(const QByteArray& method, const QString& path) const { return server.requestCount(method, path); }
    QString snackText() const {
        const SnackBar* bar = SnackBar::current(router->view());
        // A bar that exists but is not visible counts as no message.
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    CloudStandinServer server;
    CloudStandinServer::Demo demo;
    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
};

TEST(SupportTexts, TheAgeOfAnUpdateInWholeUnits) {
    struct Case {
        qint64 secondsAgo;
        const char* shown;
    };
    // Units are cut off, not rounded: 3599 s are 59.98 minutes and show as "59m ago", and 86399 s
    // as "23h ago". At exactly 7 days (604800 s) the age gives way to the date, here 6/3/2025. A
    // time in the future, such as -120, reads "Just now".
    const Case cases[] = {
        {59 * 60, "59m ago"},      {3 * 3600, "3h ago"},       {30, "Just now"},       {6 * 86400, "6d ago"},
        {8 * 86400, "5/3/2025"},   {3600 - 1, "59m ago"},      {86400 - 1, "23h ago"}, {59, "Just now"},
        {7 * 86400 - 1, "6d ago"}, {7 * 86400, "6/3/2025"},    {-120, "Just now"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(support_texts::age(kNow.addSecs(-c.secondsAgo), kNow), QString::fromUtf8(c.shown)) << c.secondsAgo;
    // Hours and minutes are padded to two digits but day and month are not, and the day comes
    // first: 3 July is "3/7/2025".
    EXPECT_EQ(support_texts::messageTime(QDateTime(QDate(2025, 7, 3), QTime(9, 5), Qt::LocalTime)),
              QStringLiteral("09:05 · 3/7/2025"));
}

TEST_F(SupportScreensTest, TheListShowsEachTicketsStatusPriorityAndAge) {
    // This array and the ones for statuses, ages and labels go together by index: entry i
    // describes "Ticket i", which is expected in row i.
    const qint64 agesSecs[] = {59 * 60, 3 * 3600, 30, 6 * 86400, 8 * 86400};
    // Mixed case and an unknown word are deliberate input: "in_progress" must read like its
    // upper-case form, and "pending", which is no known status, must fall back to "Open".
    const char* statuses[] = {"OPEN", "in_progress", "RESOLVED", "CLOSED", "pending"};
    // The stand-in lists the newest ticket first: put them oldest first.
    for (int i = 4; i >= 0; --i)
        server.addSupportTicket(demo.vendorId, {{"subject", QStringLiteral("Ticket %1").arg(i)},
                                                {"status", statuses[i]},
                                                {"priority", i == 1 ? "urgent" : "critical"},
                                                {"updatedAt", isoZ(kNow.addSecs(-agesSecs[i]))}});
    SupportTicketsScreen* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->bodyState(), QStringLiteral("list"));
    ASSERT_EQ(list->tickets().size(), 5u);
    const char* ages[] = {"59m ago", "3h ago", "Just now", "6d ago", "5/3/2025"};
    const char* labels[] = {"Open", "In Progress", "Resolved", "Closed", "Open"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rowText(list, i, "subject"), QStringLiteral("Ticket %1").arg(i));
        EXPECT_EQ(rowText(list, i, "age"), QString::fromUtf8(ages[i]));
        EXPECT_EQ(rowText(list, i, "status"), QString::fromUtf8(labels[i]));
        // Ticket 1 was stored with "urgent", which is not a known priority, and has to fall back
        // to "Medium"; the lower-case "critical" of the others is recognised.
        EXPECT_EQ(rowText(list, i, "priority"), i == 1 ? QStringLiteral("Medium") : QStringLiteral("Critical"));
    }
}

TEST_F(SupportScreensTest, AnEmptyListAndAFailedOneSayWhichItIs) {
    SupportTicketsScreen* list = openList();
    ASSERT_NE(list, nullptr);
    // A load that succeeds with no tickets is its own state, separate from the "error" state that
    // the refused refresh below leads to.
    EXPECT_EQ(list->bodyState(), QStringLiteral("empty"));

    CloudStandinServer::Override refused;
    refused.status = 500;
    refused.body = R"({"message":"down"})";
    // Only one request is refused, so the click on "retry" further down gets the server's ordinary
    // answer.
    refused.times = 1;
    server.setOverride("GET", kTickets, refused);
    QTest::mouseClick(namedChild<QPushButton>(list, QStringLiteral("refresh")), Qt::LeftButton);
    // This works only because the click itself sets isLoading(). If the flag rose later, the wait
    // would end at once and the old "empty" state would be checked.
    ASSERT_TRUE(waitFor([list] { return !list->isLoading(); }));
    EXPECT_EQ(list->bodyState(), QStringLiteral("error"));
    // The wording follows from the 500 status; the "down" in the server's body is not shown to the
    // user.
    EXPECT_EQ(list->failureText(), QStringLiteral("Server error. Our engineers are on it."));

    server.addSupportTicket(demo.vendorId, {{"subject", "Back again"}});
    auto* retry = list->findChild<QPushButton*>(QStringLiteral("retry"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitFor([list] { return !list->isLoading(); }));
    EXPECT_EQ(list->bodyState(), QStringLiteral("list"));
    EXPECT_EQ(rowText(list, 0, "subject"), QStringLiteral("Back again"));
}

TEST_F(SupportScreensTest, TheThreadShowsWhoWroteWhatAndTheNoteLast) {
    // The three messages cover the three labels. Without a senderType the message counts as the
    // shop's and reads "You", even though a senderName is given. A SUPPORT message shows its
    // sender's name, or "Support" when it has none.
    const QString id = server.addSupportTicket(
        demo.vendorId, {{"subject", "Thermal printer"}, {"status", "IN_PROGRESS"}, {"adminNote", "Driver 2.1 fixes it"}},
        QJsonArray{QJsonObject{{"messageId", "M1"}, {"ticketId", "x"}, {"message", "It prints blank"},
                               {"senderName", "Someone Else"}, {"createdAt", "2025-03-12T03:35:00.000Z"}},
                   QJsonObject{{"messageId", "M2"}, {"ticketId", "x"}, {"message", "Which model?"},
                               {"senderType", "SUPPORT"}},
                   QJsonObject{{"messageId", "M3"}, {"ticketId", "x"}, {"message", "Try this"},
                               {"senderType", "SUPPORT"}, {"senderName", "Ravi (Support)"}}});
    SupportTicketsScreen* list = openList();
    ASSERT_NE(list, nullptr);
    list->openTicket(0);
    // The thread is expected on top as soon as openTicket() returns; only its messages arrive
    // later, hence the separate wait.
    auto* thread = top<SupportTicketDetailScreen>();
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(waitFor([thread] { return !thread->isLoading(); }));
    EXPECT_EQ(namedChild<ElidedLabel>(thread, QStringLiteral("title"))->fullText(), QStringLiteral("Thermal printer"));
    EXPECT_EQ(namedChild<QLabel>(thread, QStringLiteral("statusChip"))->text(), QStringLiteral("In Progress"));
    const auto bubbles = bubblesOf(thread);
    ASSERT_EQ(bubbles.size(), 3u);
    EXPECT_EQ(bubbles[0].label, QStringLiteral("You"));
    EXPECT_TRUE(bubbles[0].right);
    // The expected text goes through messageTime() from the same instant in UTC, so the comparison
    // does not depend on the time zone of the machine running the test.
    EXPECT_EQ(bubbles[0].time, support_texts::messageTime(QDateTime(QDate(2025, 3, 12), QTime(3, 35), Qt::UTC)));
    EXPECT_EQ(bubbles[1].label, QStringLiteral("Support"));
    EXPECT_FALSE(bubbles[1].right);
    EXPECT_EQ(bubbles[2].label, QStringLiteral("Ravi (Support)"));
    EXPECT_EQ(noteText(thread), std::optional<QString>(QStringLiteral("Driver 2.1 fixes it")));
    EXPECT_TRUE(hasReplyBar(thread));
    EXPECT_FALSE(id.isEmpty());
}

TEST_F(SupportScreensTest, AClosedTicketHasNoReplyBarAndOneClosedMeanwhileLosesIt) {
    server.addSupportTicket(demo.vendorId, {{"subject", "Done"}, {"status", "closed"}, {"adminNote", "Fixed"}});
    SupportTicketsScreen* list = openList();
    ASSERT_NE(list, nullptr);
    list->openTicket(0);
    auto* closed = top<SupportTicketDetailScreen>();
    ASSERT_NE(closed, nullptr);
    // Checked before the load has ended: the ticket handed over from the list already says
    // "closed", so the bar must not appear even for a moment.
    EXPECT_FALSE(hasReplyBar(closed));
    ASSERT_TRUE(waitFor([closed] { return !closed->isLoading(); }));
    EXPECT_FALSE(hasReplyBar(closed));
    // The ticket has a note but no messages, and the note must not be counted as a bubble.
    EXPECT_TRUE(bubblesOf(closed).empty());
    EXPECT_EQ(noteText(closed), std::optional<QString>(QStringLiteral("Fixed")));
    ASSERT_TRUE(router->maybePop());
    // Going back started a read of the list; it has to end before the next load() so that the wait
    // after that one is not satisfied by this one.
    ASSERT_TRUE(waitFor([list] { return !list->isLoading(); }));

    // Open when shown, closed by support before the reply: the silent reload takes the bar away.
    const QString id = server.addSupportTicket(demo.vendorId, {{"subject", "Still open"}});
    list->load();
    ASSERT_TRUE(waitFor([list] { return !list->isLoading(); }));
    // Row 0 is now "Still open" and not "Done", because the server lists the newest ticket first.
    list->openTicket(0);
    auto* thread = top<SupportTicketDetailScreen>();
    ASSERT_TRUE(waitFor([thread] { return !thread->isLoading(); }));
    ASSERT_TRUE(hasReplyBar(thread));
    // Changed on the server alone. The screen goes on showing an open ticket until it reads again,
    // as the assertion just before established.
    server.setSupportTicketStatus(id, QStringLiteral("CLOSED"));
    thread->load(true);
    // The wait is for the status the screen holds, since that is what decides about the reply bar.
    ASSERT_TRUE(waitFor([thread] { return thread->shownTicket().status == TicketStatus::closed; }));
    EXPECT_FALSE(hasReplyBar(thread));
}

TEST_F(SupportScreensTest, ARepliesBlankFailedAndSent) {
    const QString id = server.addSupportTicket(demo.vendorId, {{"subject", "Barcode"}});
    // The path contains the ticket's own id, so the counts and the override below touch this
    // ticket's replies and nothing else.
    const QString replyPath = kTickets + QLatin1Char('/') + id + QStringLiteral("/reply");
    SupportTicketsScreen* list = openList();
    ASSERT_NE(list, nullptr);
    list->openTicket(0);
    auto* thread = top<SupportTicketDetailScreen>();
    ASSERT_TRUE(waitFor([thread] { return !thread->isLoading(); }));

    // Only blanks: nothing happens.
    namedChild<QPlainTextEdit>(thread, QStringLiteral("reply"))->setPlainText(QStringLiteral("   "));
    QTest::mouseClick(namedChild<QPushButton>(thread, QStringLiteral("send")), Qt::LeftButton);
    // A request sent by mistake would go out asynchronously. The pause gives it time to reach the
    // server, otherwise the count of 0 would prove nothing.
    QTest::qWait(50);
    EXPECT_FALSE(thread->isSending());
    EXPECT_EQ(requests("POST", replyPath), 0);

    // A failed reply keeps what was typed and says why.
    CloudStandinServer::Override refused;
    refused.status = 500;
    refused.body = R"({"message":"down"})";
    refused.times = 1;
    // Refuses one POST to the reply path; reading the thread uses another method and path and is
    // not affected.
    server.setOverride("POST", replyPath, refused);
    namedChild<QPlainTextEdit>(thread, QStringLiteral("reply"))
        ->setPlainText(QStringLiteral("  Scanner beeps twice  "));
    QTest::mouseClick(namedChild<QPushButton>(thread, QStringLiteral("send")), Qt::LeftButton);
    // The flag must be up straight after the click, or the wait in the next line would end before
    // the reply was even sent.
    EXPECT_TRUE(thread->isSending());
    ASSERT_TRUE(waitFor([thread] { return !thread->isSending(); }));
    EXPECT_EQ(snackText(), QStringLiteral("Failed to send: Server error. Our engineers are on it."));
    // The blanks around the text must survive too: trimming applies to what is sent, not to what
    // stands in the field.
    EXPECT_EQ(namedChild<QPlainTextEdit>(thread, QStringLiteral("reply"))->toPlainText(),
              QStringLiteral("  Scanner beeps twice  "));

    // Sent: the field empties and the thread is read again without the spinner.
    const int loadsBefore = thread->loadCount();
    QTest::mouseClick(namedChild<QPushButton>(thread, QStringLiteral("send")), Qt::LeftButton);
    ASSERT_TRUE(thread->isSending());
    EXPECT_EQ(thread->threadState(), QStringLiteral("thread"));
    // Sending has to last until the thread has been read again, because the load count and the new
    // bubble are checked below without another wait.
    ASSERT_TRUE(waitFor([thread] { return !thread->isSending(); }));
    EXPECT_EQ(namedChild<QPlainTextEdit>(thread, QStringLiteral("reply"))->toPlainText(), QString());
    EXPECT_EQ(thread->loadCount(), loadsBefore + 1);
    const auto bubbles = bubblesOf(thread);
    ASSERT_EQ(bubbles.size(), 1u);
    // The field held "  Scanner beeps twice  "; the bubble shows it without the outer blanks.
    EXPECT_EQ(bubbles[0].text, QStringLiteral("Scanner beeps twice"));
    EXPECT_EQ(bubbles[0].label, QStringLiteral("You"));
    const auto sent = server.requests();
    QJsonObject body;
    // The refused attempt went to the same path, so the status 201 picks out the reply that was
    // accepted.
    for (const auto& r : sent)
        if (r.method == "POST" && r.path == replyPath && r.status == 201) body = QJsonDocument::fromJson(r.body).object();
    // The client itself puts the sender's name into the request body.
    EXPECT_EQ(body.value("senderName").toString(), QStringLiteral("Asha Rao"));
}

TEST_F(SupportScreensTest, BackFromAThreadReadsTheListAgain) {
    server.addSupportTicket(demo.vendorId, {{"subject", "Anything"}});
    SupportTicketsScreen* list = openList();
    ASSERT_NE(list, nullptr);
    const int loads = list->loadCount();
    list->openTicket(0);
    auto* thread = top<SupportTicketDetailScreen>();
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(waitFor([thread] { return !thread->isLoading(); }));
    // Added while the thread covers the list, so the second ticket can only appear if the list is
    // read again on the way back.
    server.addSupportTicket(demo.vendorId, {{"subject", "Raised elsewhere"}});
    ASSERT_TRUE(router->maybePop());
    // The count goes up as part of the pop, before any answer can have arrived; the wait for the
    // tickets themselves comes after it.
    EXPECT_EQ(list->loadCount(), loads + 1);
    ASSERT_TRUE(waitFor([list] { return !list->isLoading(); }));
    EXPECT_EQ(list->tickets().size(), 2u);
}

TEST_F(SupportScreensTest, TheFormChecksBothFieldsAndNothingIsSentUntilTheyAreFilled) {
    SupportTicketsScreen* list = openList();
    ASSERT_NE(list, nullptr);
    const int loads = list->loadCount();
    QTest::mouseClick(namedChild<QPushButton>(list, QStringLiteral("newTicket")), Qt::LeftButton);
    auto* form = top<NewTicketScreen>();
    ASSERT_NE(form, nullptr);
    // An untouched form shows no complaint; the messages appear only after a try to submit.
    EXPECT_EQ(fieldMessage(form, "subject"), QString());
    EXPECT_EQ(form->priority(), TicketPriority::medium);

    // Blanks alone count as empty, so both fields must be reported at once although this one holds
    // text.
    namedChild<QPlainTextEdit>(form, QStringLiteral("description"))->setPlainText(QStringLiteral("   "));
    QTest::mouseClick(namedChild<QPushButton>(form, QStringLiteral("submit")), Qt::LeftButton);
    EXPECT_EQ(fieldMessage(form, "subject"), QStringLiteral("Subject is required"));
    EXPECT_EQ(fieldMessage(form, "description"), QStringLiteral("Description is required"));
    EXPECT_FALSE(form->isSubmitting());
    // Time for a wrongly sent request to arrive, so that the count of 0 means something.
    QTest::qWait(50);
    EXPECT_EQ(requests("POST", kTickets), 0);

    // Of the 130 characters typed the field keeps 120. Together the two checks tie kSubjectLimit
    // to the "120/120" the counter shows.
    QTest::keyClicks(namedChild<QLineEdit>(form, QStringLiteral("subject")), QString(130, QLatin1Char('x')));
    EXPECT_EQ(namedChild<QLineEdit>(form, QStringLiteral("subject"))->text().size(), NewTicketScreen::kSubjectLimit);
    EXPECT_EQ(namedChild<QLabel>(form, QStringLiteral("subjectCounter"))->text(), QStringLiteral("120/120"));

    // Left without submitting: the list is not read again.
    ASSERT_TRUE(router->maybePop());
    // The very same list screen must be on top again, not a new one, or its load count could not
    // be compared with the earlier value.
    EXPECT_EQ(top<SupportTicketsScreen>(), list);
    QTest::qWait(50);
    EXPECT_EQ(list->loadCount(), loads);
}

TEST_F(SupportScreensTest, ARaisedTicketShowsInTheListAsOpen) {
    SupportTicketsScreen* list = openList();
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(namedChild<QPushButton>(list, QStringLiteral("newTicket")), Qt::LeftButton);
    auto* form = top<NewTicketScreen>();
    ASSERT_NE(form, nullptr);

    // A failed submission keeps the entries.
    CloudStandinServer::Override refused;
    refused.status = 503;
    refused.body = R"({"message":"down"})";
    // Refused once, so the second click on "submit" below succeeds with the same entries and
    // nothing typed again.
    refused.times = 1;
    server.setOverride("POST", kTickets, refused);
    QTest::keyClicks(namedChild<QLineEdit>(form, QStringLiteral("subject")), QStringLiteral("  Cash drawer stuck "));
    namedChild<QPlainTextEdit>(form, QStringLiteral("description"))
        ->setPlainText(QStringLiteral("It will not open after a sale.\n"));
    QTest::mouseClick(form->priorityTile(TicketPriority::high), Qt::LeftButton);
    EXPECT_EQ(form->priority(), TicketPriority::high);
    QTest::mouseClick(namedChild<QPushButton>(form, QStringLiteral("submit")), Qt::LeftButton);
    EXPECT_TRUE(form->isSubmitting());
    ASSERT_TRUE(waitFor([form] { return !form->isSubmitting(); }));
    // A 503 gives the same sentence as the 500 in the tests above; only the prefix tells a
    // submission from a reply.
    EXPECT_EQ(snackText(), QStringLiteral("Failed to submit: Server error. Our engineers are on it."));
    EXPECT_EQ(namedChild<QLineEdit>(form, QStringLiteral("subject"))->text(), QStringLiteral("  Cash drawer stuck "));
    EXPECT_EQ(top<NewTicketScreen>(), form);

    const int loads = list->loadCount();
    QTest::mouseClick(namedChild<QPushButton>(form, QStringLiteral("submit")), Qt::LeftButton);
    // Success closes the form, so `form` must not be used from here on.
    ASSERT_TRUE(waitFor([&] { return top<SupportTicketsScreen>() == list; }));
    EXPECT_EQ(snackText(), QStringLiteral("Ticket submitted successfully"));
    // The reload has already been started when the list is back on top; its result is waited for
    // next.
    EXPECT_EQ(list->loadCount(), loads + 1);
    ASSERT_TRUE(waitFor([list] { return !list->isLoading(); }));
    ASSERT_EQ(list->tickets().size(), 1u);
    // Typed as "  Cash drawer stuck ", stored and listed without the outer blanks.
    EXPECT_EQ(rowText(list, 0, "subject"), QStringLiteral("Cash drawer stuck"));
    EXPECT_EQ(rowText(list, 0, "status"), QStringLiteral("Open"));
    EXPECT_EQ(rowText(list, 0, "priority"), QStringLiteral("High"));
    // Read from the server's own store, so this checks what was sent and not what the screen makes
    // of it.
    const QJsonObject stored = server.supportTickets(demo.vendorId).at(0).toObject();
    // The trailing line break of the typed text is trimmed as well.
    EXPECT_EQ(stored.value("description").toString(), QStringLiteral("It will not open after a sale."));
    EXPECT_EQ(stored.value("submittedByName").toString(), QStringLiteral("Asha Rao"));
}

} // namespace

/*
 * Builds the surroundings the chat screen tests run in and gives them doubles to steer it with. A
 * test feeds RecordingChat messages or LinkSync a cloud state; each emits a change signal for the
 * screen to act on, and what the screen sends is kept in plain lists to be checked. ChatScreenTest
 * wires both into the app context, opens the database and registers the routes before any screen
 * is shown. Teardown undoes this in a fixed order, because work may still be running on the thread
 * pool.
 */
#pragma once

// A signed-in terminal of shop V1 (Asha Rao, U1) with its keyed database open, a fixed device clock
// on 1 March 2026, a recording chat in place of the chat service, and a router holding the chat
// over a plain home page and stand-ins for the three detail screens that note what they were given.

#include <QApplication>
#include <QJsonDocument>
#include <QListWidget>
#include <QMouseEvent>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QUuid>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/product_mapper.h"
#include "models/invoice.h"
#include "models/party.h"
#include "models/product.h"
#include "providers/app_context.h"
#include "providers/home_services.h"
#include "screens/chat/chat_routes.h"
#include "screens/chat/chat_screen.h"
#include "services/chat/chat_client.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/named_child.h"
#include "support/app_context_fixture.h"
#include "support/fake_image_picker.h"
#include "utils/app_exception.h"
#include "widgets/snack_bar.h"
#include "screens/catalogue/catalogue_routes.h"
#include "screens/customers/customers_routes.h"
#include "screens/invoices/invoices_routes.h"

namespace chat_screens {

inline const QString kVendor = QStringLiteral("V1");
// The signed-in user's id. Messages returned by the sends carry it as sender, and markSeen() adds
// it to the readers.
inline const QString kMe = QStringLiteral("U1");

// The sync engine as the chat's header asks it: whether the cloud answered its last call.
class LinkSync : public HomeSync {
public:
    void start() override {}
    void startAutoSync() override {}
    void stopAutoSync() override {}
    void triggerLoginSync() override {}
    void triggerLogoutSync() override {}
    // Returned by value, so the caller holds a snapshot and has to ask again after a change.
    Status status() const override { return m_status; }
    QStringList activePeerIds() const override { return {}; }
    // The state is stored before the signal goes out, so a listener that calls status() in its
    // slot already reads the new value.
    void setCloudUnreachable(bool down) {
        m_status.cloudUnreachable = down;
        Q_EMIT changed();
    }

private:
    Status m_status;
};

// The chat as a test feeds it: the messages, typing marks and address it is given, and what the
// screen asked of it. A send fails with `failure` when one is set.
class RecordingChat : public ChatClient {
public:
    // Hands out a copy taken under the lock, so the caller can walk it while another thread
    // replaces the list.
    QList<ChatMessage> messages() const override {
        QMutexLocker lock(&mutex);
        return list;
    }
    QHash<QString, QString> typingUsers() const override {
        QMutexLocker lock(&mutex);
        return typing;
    }
    std::optional<QString> localIp() const override { return ip; }
    int unreadCount() const override { return 0; }
    bool isChatScreenOpen() const override { return open; }
    void setChatScreenOpen(bool o) override { open = o; }
    // A set `failure` throws before anything is recorded, so a failed send leaves no entry in the
    // lists. The returned message is not added to `list`; a test that wants it to come back from
    // messages() has to pass it to set(). Its time is the real clock's, not the fixed one of the
    // terminal.
    ChatMessage sendText(const QString& text, const QStringList& mentioned,
                         const std::optional<QString>& replyTo) override {
        QMutexLocker lock(&mutex);
        if (!failure.isEmpty()) throw AppException(failure);
        texts << text;
        mentions << mentioned;
        replies << replyTo;
        return message(kMe, QStringLiteral("Asha Rao"), text, QDateTime::currentDateTime());
    }
    ChatMessage sendImage(const QString& path, const std::optional<QString>& replyTo) override {
        QMutexLocker lock(&mutex);
        if (!failure.isEmpty()) throw AppException(failure);
        images << path;
        replies << replyTo;
        return message(kMe, QStringLiteral("Asha Rao"), QString(), QDateTime::currentDateTime());
    }
    // Keeps the kind together with its summary as one pair, so both can be checked against the
    // same send.
    ChatMessage sendAttachment(ChatMessageType kind, const QJsonObject& summary,
                               const std::optional<QString>& replyTo) override {
        QMutexLocker lock(&mutex);
        if (!failure.isEmpty()) throw AppException(failure);
        attachments.append({kind, summary});
        replies << replyTo;
        return message(kMe, QStringLiteral("Asha Rao"), QString(), QDateTime::currentDateTime());
    }
    // Every call is noted in `seen`, including repeats and ids the chat does not hold, while a
    // message gains the reader just once. No change is signalled.
    void markSeen(const QString& id) override {
        QMutexLocker lock(&mutex);
        seen << id;
        for (ChatMessage& m : list)
            if (m.messageId == id && !m.seenByUserIds.contains(kMe)) m.seenByUserIds << kMe;
    }
    void notifyTyping() override { ++typed; }
    void reloadMessages() override {}

    // Replaces what the chat holds and says so, as the service does on the GUI thread.
    void set(QList<ChatMessage> messages, QHash<QString, QString> typingMarks = {}) {
        {
            // The lock ends with this inner block, before the signal. A slot connected directly
            // would call messages() on the same thread, and QMutex is not recursive, so signalling
            // while holding it would deadlock.
            QMutexLocker lock(&mutex);
            list = std::move(messages);
            typing = std::move(typingMarks);
        }
        Q_EMIT changed();
    }

    // Makes a message with a fresh id that has been seen by its sender and nobody else, so one
    // from another user starts out unread for the signed-in user.
    static ChatMessage message(const QString& sender, const QString& name, const QString& content,
                               const QDateTime& at, ChatMessageType type = ChatMessageType::text) {
        ChatMessage m(at);
        m.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m.vendorId = kVendor;
        m.senderId = sender;
        m.senderName = name;
        m.content = content;
        m.type = type;
        m.seenByUserIds = {sender};
        return m;
    }
    // Builds a message that carries a record: the content stays empty and the summary goes into
    // attachmentJson as compact JSON. The default sender B1 is someone other than the signed-in
    // user; the name stays Bina even when another sender is passed.
    static ChatMessage record(ChatMessageType type, const QJsonObject& attachment, const QDateTime& at,
                              const QString& sender = QStringLiteral("B1")) {
        ChatMessage m = message(sender, QStringLiteral("Bina"), QString(), at, type);
        m.attachmentJson = QString::fromUtf8(QJsonDocument(attachment).toJson(QJsonDocument::Compact));
        return m;
    }

    // Mutable because the const getters lock it too. It guards the message list, the typing marks
    // and what the sends record.
    mutable QMutex mutex;
    QList<ChatMessage> list;
    QHash<QString, QString> typing;
    std::optional<QString> ip;
    // Atomic because it is read and written without the mutex, as is `typed` below.
    std::atomic<bool> open{false};
    // Stays in effect for all three kinds of send until a test clears it.
    QString failure;
    QStringList texts;
    QList<QStringList> mentions;
    // Shared by text, image and attachment sends in call order. After one image and then one text,
    // the text's reply is at index 1 here although the text itself is at index 0 of `texts`.
    QList<std::optional<QString>> replies;
    QStringList images;
    QList<QPair<ChatMessageType, QJsonObject>> attachments;
    QStringList seen;
    std::atomic<int> typed{0};
};

// Holds one signed-in terminal, its router and the window that shows it, along with helpers to
// store records and act as the user would. The doubles are members of the fixture and are passed
// on by pointer, so they must be detached before they go.
class ChatScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        terminal->clock->set(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        User user = testUser(kVendor);
        // The user is set before the database is initialized for the same vendor, and the chat
        // routes are registered after both.
        ctx().auth().setCurrentUser(user);
        onWorker([&] { ctx().database().initialize(kVendor); });
        ctx().setChatClient(&chat);
        ctx().home().setSync(&links);
        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("home"));
            return w;
        });
        // Each detail stand-in notes the id of the record it was opened with.
        const auto detail = [this](const QString& path, auto id) {
            // `id` is a pointer to the member that holds the record's id, which lets one helper
            // serve invoices, products and customers. It returns a generic lambda, so the record's
            // type comes from the route it is added to.
            return [this, path, id](const RouteRequest&, const auto& record) -> QWidget* {
                // Noted as the path, a space and the id. A route opened without a record adds
                // nothing, though it still gets its widget.
                if (record) opened << path + QLatin1Char(' ') + (*record).*id;
                return new QWidget;
            };
        };
        router->addRoute(kInvoiceDetailRoute, detail(kInvoiceDetailRoute.path, &Invoice::invoiceId),
                         QStringLiteral("/"));
        router->addRoute(kProductDetailRoute, detail(kProductDetailRoute.path, &Product::productId),
                         QStringLiteral("/"));
        router->addRoute(kCustomerDetailRoute, detail(kCustomerDetailRoute.path, &Customer::customerId),
                         QStringLiteral("/"));
        registerChatRoutes(*router, ctx());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        // Focus and typed keys need an active window. If it does not become active, the ASSERT
        // ends the set-up and the test body is skipped, but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        router->go(QStringLiteral("/"));
    }
    void TearDown() override {
        // Waits for pool work and then delivers the results it queued while the widgets they are
        // meant for still exist.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        // The router's view became a child of the window when it was added to the layout, so it is
        // deleted here, while the router is still there.
        window.reset();
        router.reset();
        // Waits once more for work started since the first wait, before the chat and the sync it
        // may use are detached and the terminal with its database is destroyed.
        QThreadPool::globalInstance()->waitForDone();
        ctx().setChatClient(nullptr);
        ctx().home().setSync(nullptr);
        terminal.reset();
    }

    // The first star goes through the unique_ptr, the second through TestAppContext to the context
    // it wraps.
    AppContext& ctx() { return **terminal; }
    AppDatabase& db() { return *ctx().database().db(); }
    // A time in 2026, the year of the fixed clock, so at(2, 28, 9, 0) is the day before the test's
    // today.
    QDateTime at(int month, int day, int hour, int minute) const {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute));
    }
    // Gives null if the router ends up on some other screen. Events are processed once so that
    // work queued while opening has run before the test looks.
    ChatScreen* openChat() {
        router->push(QStringLiteral("/chat"));
        auto* screen = qobject_cast<ChatScreen*>(router->currentScreen());
        QCoreApplication::processEvents();
        return screen;
    }
    // An empty string stands for both no bar and a bar that is hidden, so tests can compare the
    // text without checking for null.
    QString snack() {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // A horizontal drag from `from` on `target` of `dx` pixels in `ms` milliseconds, on the event clock.
    void swipe(QWidget* target, QPoint from, int dx, int ms) {
        const QPoint to = from + QPoint(dx, 0);
        auto send = [target](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons, quint64 stamp) {
            QMouseEvent e(type, pos, target->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
            // The stamp is set by hand so that the speed of the drag follows from `ms` and not
            // from how fast the test runs. With dx = 80 and ms = 100 the move comes 40 pixels and
            // 50 ms after the press, the release 80 pixels and 100 ms after it.
            e.setTimestamp(stamp);
            QCoreApplication::sendEvent(target, &e);
        };
        const quint64 t0 = 1000000;
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, t0);
        send(QEvent::MouseMove, from + QPoint(dx / 2, 0), Qt::LeftButton, t0 + quint64(ms / 2));
        // A release event lists the buttons still held, and after letting go of the left one there
        // are none.
        send(QEvent::MouseButtonRelease, to, Qt::NoButton, t0 + quint64(ms));
    }
    void type(ChatScreen* screen, const QString& text) {
        // Focus is given first, as a user clicking into the field would do, and then the text
        // arrives key by key, so the screen reacts to each character.
        namedChild<QPlainTextEdit>(screen, QStringLiteral("messageField"))->setFocus();
        QTest::keyClicks(namedChild<QPlainTextEdit>(screen, QStringLiteral("messageField")), text);
    }
    // `when` serves both to construct the invoice and as its invoice date. The stored invoice is
    // returned so a test can compare it or attach it.
    Invoice storeInvoice(const QString& id, const QString& number, InvoiceStatus status, const QDateTime& when) {
        Invoice i(when);
        i.invoiceId = id;
        i.vendorId = kVendor;
        i.invoiceNo = number;
        i.customerName = QStringLiteral("Ravi");
        i.totalAmount = 1180;
        i.status = status;
        i.invoiceDate = when;
        db().invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(i));
        return i;
    }
    void storeProduct(const QString& id, const QString& name) {
        Product p(QDateTime::currentDateTime());
        p.productId = id;
        p.vendorId = kVendor;
        p.name = name;
        p.sku = QStringLiteral("SKU-") + id;
        p.mrp = 45;
        p.sellingPrice = 40;
        p.totalStock = 7;
        p.isActive = true;
        db().productDao().upsertProduct(ProductMapper::toCompanion(p));
    }
    // A deleted customer keeps isActive set, so the two kinds of row differ in the deletion flag
    // alone and a list that leaves one out must have looked at that flag.
    void storeCustomer(const QString& id, const QString& name, bool deleted = false) {
        CustomersCompanion c;
        c.customerId = id;
        c.vendorId = kVendor;
        c.name = name;
        c.outstandingBalance = 250.5;
        c.isActive = true;
        c.isDeleted = deleted;
        db().customerDao().upsertCustomer(c);
    }

    std::unique_ptr<TestAppContext> terminal;
    RecordingChat chat;
    LinkSync links;
    InstalledImagePicker picker;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    QStringList opened;
};

} // namespace chat_screens

// The chat screen of a shop's third year: 5,000 messages on the screen, offscreen, taking one typing
// mark (a colleague starts typing) and one new message, each timed on the GUI thread from the
// chat's change signal until the events it posted (layout, paint) are done. Prints each time
// against the goal of one frame (under 16 ms).
//
//   bench_chat_screen [google benchmark flags]

#include <openssl/crypto.h>
#include <QApplication>
#include <QListView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_support.h"
#include "models/user.h"
#include "providers/app_context.h"
#include "screens/chat/chat_screen.h"
#include "services/chat/chat_client.h"
#include "services/session/auth_service.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"

namespace {

constexpr int kMessages = 5000;
const QString kVendor = QStringLiteral("VEND-BENCH");
const QString kMe = QStringLiteral("U1");

// A chat holding what it is given, saying so as the service does on the GUI thread.
class HeldChat : public ChatClient {
public:
    QList<ChatMessage> messages() const override { return list; }
    QHash<QString, QString> typingUsers() const override { return typing; }
    std::optional<QString> localIp() const override { return QStringLiteral("192.168.1.20"); }
    int unreadCount() const override { return 0; }
    bool isChatScreenOpen() const override { return open; }
    void setChatScreenOpen(bool o) override { open = o; }
    ChatMessage sendText(const QString&, const QStringList&, const std::optional<QString>&) override {
        return ChatMessage(QDateTime::currentDateTime());
    }
    ChatMessage sendImage(const QString&, const std::optional<QString>&) override {
        return ChatMessage(QDateTime::currentDateTime());
    }
    ChatMessage sendAttachment(ChatMessageType, const QJsonObject&, const std::optional<QString>&) override {
        return ChatMessage(QDateTime::currentDateTime());
    }
    void markSeen(const QString&) override {}
    void notifyTyping() override {}
    void reloadMessages() override {}
    void changedNow() { Q_EMIT changed(); }

    QList<ChatMessage> list;
    QHash<QString, QString> typing;
    bool open = false;
};

const char* const kTexts[] = {"Dolo 650 stock is low, order 5 strips", "ok", "Customer at counter 2 wants a refund",
                              "@Bina please check the cold storage",
                              "Supplier delivery came in, 12 cartons of ORS and the invoice is in the drawer"};
const QString kNames[] = {QStringLiteral("Bina Das"), QStringLiteral("Chetan"), QStringLiteral("Asha Rao")};

// Three months of a shop's chat: about 55 a day from three people, one in twenty a shared product,
// every message seen by someone else.
ChatMessage messageAt(int i, const QDateTime& start) {
    ChatMessage m(start.addSecs(qint64(i) * 1571));
    m.messageId = QStringLiteral("msg-%1").arg(i, 6, 10, QLatin1Char('0'));
    m.vendorId = kVendor;
    const int who = i % 3;
    m.senderId = who == 2 ? kMe : QStringLiteral("B%1").arg(who);
    m.senderName = kNames[who];
    m.seenByUserIds = {m.senderId, who == 2 ? QStringLiteral("B0") : kMe};
    if (i % 20 == 7) {
        m.type = ChatMessageType::product;
        m.attachmentJson = QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("productName"), QStringLiteral("Paracetamol 650 mg Tablet")},
                                      {QStringLiteral("mrp"), 32.5},
                                      {QStringLiteral("currentStock"), 140}})
                .toJson(QJsonDocument::Compact));
    } else {
        m.content = QString::fromUtf8(kTexts[i % 5]);
        if (i % 5 == 3) m.mentionedUserIds = {QStringLiteral("B0")};
    }
    return m;
}

struct Screen {
    Screen() {
        AppContext::Roots roots;
        roots.dataFolder = folder.path();
        roots.preferences = std::make_unique<Preferences>(folder.path());
        roots.secureStore = std::make_unique<MemorySecureStore>();
        roots.cloudBase = QUrl(QStringLiteral("http://127.0.0.1:9"));
        roots.installedVersion = QStringLiteral("1.0.0");
        context = std::make_unique<AppContext>(std::move(roots));
        User user(QDateTime::currentDateTime());
        user.userId = kMe;
        user.vendorId = kVendor;
        user.role = QStringLiteral("admin");
        user.fullName = QStringLiteral("Asha Rao");
        context->auth().setCurrentUser(user);
        start = QDateTime::currentDateTime().addSecs(-qint64(kMessages) * 1571);
        for (int i = 0; i < kMessages; ++i) chat.list << messageAt(i, start);
        context->setChatClient(&chat);
        std::fprintf(stderr, "opening the chat with %d messages...\n", kMessages);
        screen = std::make_unique<ChatScreen>(*context);
        screen->resize(1280, 800);
        screen->show();
        settle();
        // Made on its own and then sized, the screen lays its rows out before the deck's column
        // and the scroll bar take their width, and the list sizes them again only at its next
        // change: left so, the first timed message would pay for the opening's second layout of
        // every row. Inside the window, as the application opens it, the width is known first.
        if (auto* list = screen->findChild<QListView*>(QStringLiteral("messageList"))) list->doItemsLayout();
        settle();
    }
    ~Screen() {
        screen.reset();
        context->setChatClient(nullptr);
    }
    // Runs what the change posted: the list's layout, the repaint of the window.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    std::unique_ptr<AppContext> context;
    HeldChat chat;
    QDateTime start;
    std::unique_ptr<ChatScreen> screen;
};

// Made in main and gone before the application is.
std::unique_ptr<Screen> g_screen;
Screen& screen() { return *g_screen; }

void BM_TypingMark(benchmark::State& state) {
    Screen& s = screen();
    bool typing = false;
    for (auto _ : state) {
        typing = !typing;
        if (typing) s.chat.typing.insert(QStringLiteral("B1"), QStringLiteral("Chetan"));
        else s.chat.typing.clear();
        s.chat.changedNow();
        Screen::settle();
    }
}

void BM_NewMessage(benchmark::State& state) {
    Screen& s = screen();
    for (auto _ : state) {
        state.PauseTiming();
        s.chat.list << messageAt(int(s.chat.list.size()), s.start);
        state.ResumeTiming();
        s.chat.changedNow();
        Screen::settle();
    }
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quietDebugMessages();
    g_screen = std::make_unique<Screen>();
    benchmark::RegisterBenchmark("BM_TypingMark", BM_TypingMark)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(40);
    benchmark::RegisterBenchmark("BM_NewMessage", BM_NewMessage)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(40);
    RateCollector& rates = runBenchmarks(argc, argv);
    const double typing = rates.value("BM_TypingMark", "real_time");
    const double message = rates.value("BM_NewMessage", "real_time");
    std::printf("\nat %d messages: a typing mark %.3f ms, a new message %.3f ms of the GUI thread (goal < 16 ms each)\n",
                kMessages, typing, message);
    g_screen.reset();
    return 0;
}

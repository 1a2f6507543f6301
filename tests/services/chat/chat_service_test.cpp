// The team chat between counters: delivery on the shop's network, what is dropped, pictures, typing
// marks, the cloud relay and sign-out.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QUrlQuery>
#include <QUuid>
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <thread>

#include "database/daos/misc_dao.h"
#include "database/mappers/chat_message_mapper.h"
#include "services/chat/chat_terminal.h"
#include "services/lan/peer_client.h"
#include "services/change_sets/change_set_encoders.h"
#include "support/log_capture.h"

using namespace chat_tests;

namespace {

const QString kVendor = QStringLiteral("VND-DEMO01");
// A third colleague of the same shop, for tests that need someone besides the two users of the
// pair.
const QString kC = QStringLiteral("USR-C");

// The smallest picture a counter will keep: a JPEG signature and a few bytes.
QByteArray jpegBytes() {
    QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
    // With the four bytes in front and the two at the end the picture is 4006 bytes long. The
    // repeating but uneven pattern lets a comparison notice bytes that were lost or moved.
    for (int i = 0; i < 4000; ++i) bytes.append(char(i % 251));
    bytes.append("\xFF\xD9", 2);
    return bytes;
}

// The path is returned even when the file could not be opened, so a caller that depends on the
// picture has to check that it exists.
QString writePicture(const QString& path) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(jpegBytes());
    return path;
}

// Takes a copy, so the marks can be compared without regard to the order in which they were added.
QStringList sorted(QStringList ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

class ChatServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server.start(), 0);
        demo = server.seedDemo();
        CloudStandinServer::User c;
        c.userId = kC;
        c.password = QStringLiteral("secret");
        c.vendorId = demo.vendorId;
        c.fullName = QStringLiteral("Chitra");
        server.addUser(c);
    }

    // Makes a counter but does not start its chat, so a test can still prepare its users first.
    // Leaving out the users gives it the three colleagues; passing an empty list gives it none,
    // which is a different case.
    ChatTerminal& make(const QString& address, const QString& userId, const QByteArray& key = kShopKey,
                       const QString& vendorId = kVendor, std::optional<QStringList> users = std::nullopt) {
        ChatTerminal::Setup s;
        s.address = address;
        s.userId = userId;
        s.userName = userId + QStringLiteral(" Name");
        s.key = key;
        s.vendorId = vendorId;
        s.ports = ports;
        // The counters are held by pointer, so the references returned here stay valid when a
        // later call makes the vector grow.
        terminals.push_back(
            std::make_unique<ChatTerminal>(server, s, users.value_or(QStringList{demo.userId, demo.cashierId, kC})));
        return *terminals.back();
    }
    // A and B started on 127.0.0.2 and 127.0.0.3.
    void startPair() {
        a = &make(QStringLiteral("127.0.0.2"), demo.userId);
        b = &make(QStringLiteral("127.0.0.3"), demo.cashierId);
        a->chat->start();
        b->chat->start();
        // A port of 0 means that nothing was bound. Checking it here makes a failed start show up
        // as such and not as a message that never arrives.
        ASSERT_NE(a->chat->boundUdpPort(), 0);
        ASSERT_NE(b->chat->boundImagePort(), 0);
        // Each start asks the relay once: a poll still out when A sends could bring B the relayed
        // copy, which carries A's own seen mark, before the datagram.
        settle();
    }
    void settle() {
        // Waits for the work that every counter has under way, so that a check that something did
        // not happen is not merely made too early.
        for (auto& t : terminals) t->chat->waitForIdle();
    }

    // Declared before the counters and so destroyed after them, since they are built on a
    // reference to this server.
    CloudStandinServer server;
    CloudStandinServer::Demo demo;
    Ports ports;
    std::vector<std::unique_ptr<ChatTerminal>> terminals;
    // These point into the list above and own nothing. They stay null until startPair or the test
    // itself sets them.
    ChatTerminal* a = nullptr;
    ChatTerminal* b = nullptr;
};

// ---- delivery on the shop's network ----

TEST_F(ChatServiceTest, AMessageReachesTheOtherCounterAndStaysUnreadUntilTheScreenOpens) {
    startPair();
    // The spaces around the text are there to be trimmed; the message returned already shows what
    // was kept.
    const ChatMessage sent = a->chat->sendText(QStringLiteral("  hi  "));
    EXPECT_EQ(sent.content, "hi");
    EXPECT_EQ(sent.seenByUserIds, QStringList{demo.userId});

    ASSERT_TRUE(eventually([&] { return b->held(sent.messageId).has_value(); }, 1000));
    // One row in the database and one entry in the list are separate facts: held reads what the
    // service lists, rowsOf what is stored.
    EXPECT_EQ(b->rowsOf(sent.messageId), 1);
    EXPECT_EQ(b->held(sent.messageId)->content, "hi");
    EXPECT_EQ(b->held(sent.messageId)->timestamp, sent.timestamp);
    ASSERT_TRUE(eventually([&] { return b->chat->unreadCount() == 1; }));
    EXPECT_EQ(b->notifications.load(), 1);
    settle();
    // Nobody has seen it on B while its screen is closed.
    EXPECT_EQ(a->held(sent.messageId)->seenByUserIds, QStringList{demo.userId});

    // Opening the screen marks what is already there as seen. The mark also has to travel back,
    // which is why A's copy is checked and not only B's unread count.
    b->chat->setChatScreenOpen(true);
    ASSERT_TRUE(eventually([&] { return b->chat->unreadCount() == 0; }));
    ASSERT_TRUE(eventually([&] { return a->held(sent.messageId)->seenByUserIds.contains(demo.cashierId); }));

    // With the screen open, the next one is seen at once and raises nothing.
    const ChatMessage next = a->chat->sendText(QStringLiteral("again"));
    ASSERT_TRUE(eventually([&] { return a->held(next.messageId)->seenByUserIds.contains(demo.cashierId); }));
    EXPECT_EQ(b->chat->unreadCount(), 0);
    // Still the one notification of the first message: a message that arrives on an open screen
    // adds none.
    EXPECT_EQ(b->notifications.load(), 1);
}

TEST_F(ChatServiceTest, EachMessageIsKeptOnceHoweverOftenItArrives) {
    startPair();
    // The same user as on A, signed in at another address. This is how a counter can receive a
    // message of its own user that it did not send itself.
    ChatTerminal& a2 = make(QStringLiteral("127.0.0.4"), demo.userId);
    a2.chat->start();

    // The same datagram twice (a copy in the air), and the message again through the relay.
    ChatMessage m(a->clock.now());
    m.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.vendorId = kVendor;
    m.senderId = demo.userId;
    m.senderName = QStringLiteral("Admin");
    m.content = QStringLiteral("twice");
    // Built once and sent twice, so both datagrams are the same to the byte, signature and nonce
    // included.
    const QByteArray datagram = Forger::make(m.toMessageDatagram(), a->clock.now());
    Forger from(a->address(), ports.udp);
    from.send(datagram);
    from.send(datagram);
    ASSERT_TRUE(eventually([&] { return b->held(m.messageId).has_value(); }));
    // The relayed copy has the same message id but arrives by another road, where no nonce gives
    // it away as a repeat.
    server.relayChatMessage(kVendor, ChangeSetEncoders::chatMessageToJson(m).toJsonValue().toObject());
    b->chat->pollCloud();
    settle();
    EXPECT_EQ(b->rowsOf(m.messageId), 1);
    // The list is counted as well as the rows, because a key in the table could hide a message
    // that was added to the list twice.
    int listed = 0;
    for (const ChatMessage& held : b->chat->messages()) listed += held.messageId == m.messageId ? 1 : 0;
    EXPECT_EQ(listed, 1);

    // The sender's second counter keeps its own message too, unread by nobody.
    ASSERT_TRUE(eventually([&] { return a2.held(m.messageId).has_value(); }));
    settle();
    EXPECT_EQ(a2.chat->unreadCount(), 0);
    EXPECT_EQ(a2.notifications.load(), 0);
}

TEST_F(ChatServiceTest, TwoSeenMarksOfOneMessageTakenTogetherAreBothKept) {
    startPair();
    const ChatMessage sent = a->chat->sendText(QStringLiteral("seen by two"));
    ASSERT_TRUE(eventually([&] { return b->held(sent.messageId).has_value(); }));
    settle();

    // B's own mark stops just before it is stored, and C's mark of the same message arrives then.
    std::thread marking([&] {
        // Armed in the thread that makes the mark, just before it, so that this mark is the one
        // that stops at the hold.
        b->hold.arm();
        b->chat->markSeen(sent.messageId);
    });
    // From here on B's mark is known to be half done: decided on, but not yet stored.
    ASSERT_TRUE(b->hold.reached());
    Forger from(QStringLiteral("127.0.0.4"), ports.udp);
    from.send(Forger::make(ChatMessage::seenDatagram(kVendor, sent.messageId, kC), b->clock.now()));
    // Room for C's mark to be handled before B's goes on, were it not made to wait.
    eventually([&] { return b->held(sent.messageId)->seenByUserIds.contains(kC); }, 500);
    // C's mark has now either been handled or is waiting its turn. Either is fine, so the result
    // of the wait above is not checked; what counts is that B's mark does not overwrite it.
    b->hold.letGo();
    marking.join();
    settle();

    // The sender's own id is not in the list, since A's datagram does not carry A's mark. Only a
    // copy from the relay would, which is one more reason why startPair lets the polls finish.
    const QStringList both = sorted({demo.cashierId, kC});
    EXPECT_EQ(sorted(b->held(sent.messageId)->seenByUserIds), both);
    // The list in memory and the stored row are written separately, and a mark could be lost in
    // either, so both are read.
    const auto row = b->app.miscDao().getChatMessageById(sent.messageId);
    ASSERT_TRUE(row);
    EXPECT_EQ(sorted(ChatMessageRowMapper::toModel(*row).seenByUserIds), both);
}

TEST_F(ChatServiceTest, ADatagramThatCannotBeTrustedIsDropped) {
    startPair();
    // One user is blocked and the other inactive; both are on file at B, so the refusal comes from
    // their state and not from their being unknown.
    b->addUser(QStringLiteral("USR-BLOCKED"), true);
    b->addUser(QStringLiteral("USR-LEFT"), false, false);
    const QDateTime now = b->clock.now();
    const QString repeated = lan::newNonce();
    // Makes a message that would be accepted as it stands, with a new id each time. Each case
    // below then spoils one thing about it, so a case that gets through points to the check that
    // failed.
    auto message = [&](const QString& sender, const QString& vendor) {
        ChatMessage m(now);
        m.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m.vendorId = vendor;
        m.senderId = sender;
        m.content = QStringLiteral("forged");
        return m;
    };
    // One good datagram spends the nonce a later one repeats.
    const ChatMessage first = message(demo.userId, kVendor);
    Forger from(a->address(), ports.udp);
    from.send(Forger::make(first.toMessageDatagram(), now, kShopKey, repeated));
    // The first message must have been taken before the cases are sent. Otherwise its nonce might
    // not be spent yet and the repeated one would count as new.
    ASSERT_TRUE(eventually([&] { return b->held(first.messageId).has_value(); }));

    struct Case {
        const char* what;
        ChatMessage message;
        QDateTime at;
        QByteArray key;
        QString nonce;
    };
    const Case cases[] = {
        {"no signature", message(demo.userId, kVendor), now, QByteArray(), lan::newNonce()},
        {"another shop's key", message(demo.userId, kVendor), now, kOtherKey, lan::newNonce()},
        {"301 s old", message(demo.userId, kVendor), now.addSecs(-301), kShopKey, lan::newNonce()},
        {"replayed nonce", message(demo.userId, kVendor), now, kShopKey, repeated},
        {"no sender", message(QString(), kVendor), now, kShopKey, lan::newNonce()},
        {"an inactive user", message(QStringLiteral("USR-LEFT"), kVendor), now, kShopKey, lan::newNonce()},
        {"a blocked user", message(QStringLiteral("USR-BLOCKED"), kVendor), now, kShopKey, lan::newNonce()},
        {"another vendor", message(demo.userId, QStringLiteral("VND-OTHER")), now, kShopKey, lan::newNonce()},
    };
    for (const Case& c : cases) from.send(Forger::make(c.message.toMessageDatagram(), c.at, c.key, c.nonce));
    // A last good one shows that everything before it was heard.
    const ChatMessage last = message(demo.userId, kVendor);
    // Sent after the eight bad ones from the same address, so once it is held the others have had
    // their chance, and their absence means they were dropped.
    from.send(Forger::make(last.toMessageDatagram(), now));
    ASSERT_TRUE(eventually([&] { return b->held(last.messageId).has_value(); }));
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(b->rowsOf(c.message.messageId), 0);
    }
    // The two good messages, first and last, and none of the eight between them.
    EXPECT_EQ(b->chat->messages().size(), 2);
}

TEST_F(ChatServiceTest, ACashiersCounterHearsColleaguesItHoldsNoUserRowsFor) {
    // A cashier's counter never receives the users: its table is empty but for a blocked one.
    a = &make(QStringLiteral("127.0.0.2"), demo.userId);
    // The empty list is passed on purpose: left out, B would be given the rows of all three
    // colleagues.
    b = &make(QStringLiteral("127.0.0.3"), demo.cashierId, kShopKey, kVendor, QStringList{});
    b->addUser(QStringLiteral("USR-BLOCKED"), true);
    a->chat->start();
    b->chat->start();
    // Capturing starts before anything is sent, so the first refusal is in the log that is counted
    // at the end.
    const LogCapture log;
    const ChatMessage owners = a->chat->sendText(QStringLiteral("Stock the cough syrup"));
    ASSERT_TRUE(eventually([&] { return b->held(owners.messageId).has_value(); }));
    EXPECT_EQ(b->held(owners.messageId)->senderId, demo.userId);
    // B has no row to look the name up in, so it has to come from the message itself.
    EXPECT_EQ(b->held(owners.messageId)->senderName, owners.senderName);
    EXPECT_EQ(b->held(owners.messageId)->content, QStringLiteral("Stock the cough syrup"));
    ASSERT_TRUE(eventually([&] { return b->chat->unreadCount() == 1; }));

    // A user it does hold as blocked is still refused, and said so once however often it sends.
    const QDateTime now = b->clock.now();
    Forger from(a->address(), ports.udp);
    QStringList refused;
    // Three separate messages with their own ids, so none of them is dropped as a repeat of
    // another; each one has to be refused because of its sender.
    for (int i = 0; i < 3; ++i) {
        ChatMessage m(now);
        m.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m.vendorId = kVendor;
        m.senderId = QStringLiteral("USR-BLOCKED");
        m.content = QStringLiteral("let me in");
        refused << m.messageId;
        from.send(Forger::make(m.toMessageDatagram(), now));
    }
    ChatMessage last(now);
    last.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    last.vendorId = kVendor;
    // This sender has no row at B either. The contrast with the blocked one is the rule: an
    // unknown colleague is heard, one known to be blocked is not.
    last.senderId = kC;
    last.senderName = QStringLiteral("Chitra");
    last.content = QStringLiteral("on my way");
    from.send(Forger::make(last.toMessageDatagram(), now));
    ASSERT_TRUE(eventually([&] { return b->held(last.messageId).has_value(); }));
    settle();
    EXPECT_EQ(b->held(last.messageId)->senderName, QStringLiteral("Chitra"));
    for (const QString& id : refused) EXPECT_EQ(b->rowsOf(id), 0);
    // Exactly one line for three refusals, so a blocked counter that keeps sending cannot fill the
    // log.
    EXPECT_EQ(log.lines().filter(QStringLiteral("dropped the chat of USR-BLOCKED: blocked")).size(), 1)
        << log.joined().toStdString();
}

TEST_F(ChatServiceTest, ACounterWithoutTheShopKeyOpensNoPortAndStillRelays) {
    ChatTerminal& keyless = make(QStringLiteral("127.0.0.2"), demo.userId, QByteArray());
    ChatTerminal& other = make(QStringLiteral("127.0.0.3"), demo.cashierId);
    keyless.chat->start();
    other.chat->start();
    // Without the key no datagram could be signed or checked, so neither the message port nor the
    // picture port is opened.
    EXPECT_EQ(keyless.chat->boundUdpPort(), 0);
    EXPECT_EQ(keyless.chat->boundImagePort(), 0);
    // No peer could fetch a picture from it: none is offered, and a real one is refused uncopied.
    EXPECT_FALSE(keyless.chat->localIp());
    // A real, readable picture, so that the refusal below cannot be put down to a missing or
    // broken file.
    const QString picture = writePicture(keyless.folder.path() + QStringLiteral("/chosen.jpg"));
    ASSERT_TRUE(QFile::exists(picture));
    // Caught by hand rather than with EXPECT_THROW, because the message must be the one that says
    // there is no address to offer.
    try {
        keyless.chat->sendImage(picture);
        ADD_FAILURE() << "a picture was shared without the shop's key";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), ChatService::kNoLocalIp);
    }
    EXPECT_TRUE(keyless.chat->messages().isEmpty());
    // The refusal has to come before the picture is copied, or a file would be left behind that
    // belongs to no message.
    EXPECT_TRUE(QDir(keyless.folder.path() + QStringLiteral("/chat_images")).isEmpty());

    const ChatMessage sent = keyless.chat->sendText(QStringLiteral("through the cloud"));
    settle();
    // The upload is the only way out for this message, so the row must be marked synced before the
    // other counter is asked to fetch it.
    ASSERT_TRUE(keyless.app.miscDao().getChatMessageById(sent.messageId)->isSynced);
    // The start's own poll may still be running, and a poll asked for meanwhile is skipped.
    ASSERT_TRUE(eventually([&] {
        other.chat->pollCloud();
        return other.held(sent.messageId).has_value();
    }));
    EXPECT_EQ(other.held(sent.messageId)->content, "through the cloud");
    // The loop above may have polled several times, yet the message counts as unread once.
    EXPECT_EQ(other.chat->unreadCount(), 1);
}

// ---- pictures ----

TEST_F(ChatServiceTest, APictureIsFetchedFromItsSenderOnlyAndOnlyWhenItIsOne) {
    startPair();
    const QByteArray picture = jpegBytes();
    const QString chosen = a->folder.path() + QStringLiteral("/chosen.jpg");
    // Three bytes that are no picture, to be sent by the same call as the real one.
    const QString tiny = a->folder.path() + QStringLiteral("/tiny.jpg");
    {
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(picture);
        QFile t(tiny);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("abc");
    }
    const ChatMessage real = a->chat->sendImage(chosen);
    // The message points to the sender's own copy, filed under the message id, and not to the file
    // that was chosen, which may later be moved or deleted.
    EXPECT_EQ(real.localImagePath, a->pictureOf(real.messageId));
    ASSERT_TRUE(eventually(
        [&] {
            const auto held = b->held(real.messageId);
            return held && held->localImagePath;
        },
        15000)); // the fetch is a signed HTTP call on a pool that a loaded machine may start late
    QFile fetched(b->pictureOf(real.messageId));
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll(), picture);
    // The host is the address of A, the same that the datagram came from.
    EXPECT_EQ(b->held(real.messageId)->imageSourceHost, a->address());

    const ChatMessage small = a->chat->sendImage(tiny);
    // The message itself arrives although its picture is not kept: a bad picture costs only the
    // picture.
    ASSERT_TRUE(eventually([&] { return b->held(small.messageId).has_value(); }));
    settle();
    EXPECT_FALSE(b->held(small.messageId)->localImagePath);
    EXPECT_FALSE(QFile::exists(b->pictureOf(small.messageId)));

    // A datagram from A naming another host: nothing is asked of that host.
    QTcpServer elsewhere;
    // Listens on the same picture port at another address, so any attempt to fetch from there
    // would show up as a waiting connection.
    ASSERT_TRUE(elsewhere.listen(QHostAddress(QStringLiteral("127.0.0.9")), ports.image));
    ChatMessage m(a->clock.now());
    m.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.vendorId = kVendor;
    m.senderId = demo.userId;
    Forger from(a->address(), ports.udp);
    from.send(Forger::make(m.toImageDatagram(QStringLiteral("127.0.0.9"), ports.image), a->clock.now()));
    // And an id that would name a file elsewhere.
    OrderedJson escaping = m.toImageDatagram(a->address(), ports.image);
    escaping.insert(QStringLiteral("messageId"), QStringLiteral("../x"));
    from.send(Forger::make(escaping, a->clock.now()));
    ASSERT_TRUE(eventually([&] { return b->held(m.messageId).has_value(); }));
    settle();
    // Gives the event loop a turn, so that a connection made to the listening socket would be
    // noticed before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(elsewhere.hasPendingConnections());
    EXPECT_FALSE(b->held(m.messageId)->localImagePath);
    EXPECT_EQ(b->rowsOf(QStringLiteral("../x")), 0);
    // Pictures are kept in the folder chat_images, and "../x" from there would lead to x.jpg one
    // level up. Neither the row nor that file may appear.
    EXPECT_FALSE(QFile::exists(b->folder.path() + QStringLiteral("/x.jpg")));
}

TEST_F(ChatServiceTest, APictureFetchedWhileItsMessageIsMarkedSeenKeepsThePathAndTheMark) {
    startPair();
    // A counter on 127.0.0.5 whose picture server answers when the test lets it.
    std::promise<void> answer;
    // Shared, because the handler below may be entered more than once and each call has to be able
    // to wait for the same signal.
    const std::shared_future<void> answered = answer.get_future().share();
    std::atomic<bool> asked{false};
    lan_tests::ServerOnThread pictures(keyed(kShopKey),
                                       PeerServer::Checks{[] { return kVendor; }, [this] { return b->clock.now(); }});
    pictures.run([&](PeerServer& server) {
        server.route(
            "GET", QStringLiteral("/chat/img/"),
            [&](const PeerRequest&) {
                asked = true;
                // The limit of ten seconds keeps the server's thread from waiting for ever if the
                // test stops before it gives the answer.
                answered.wait_for(std::chrono::seconds(10));
                return PeerAnswer{200, "image/jpeg", jpegBytes(), false, {}};
            },
            true);
    });
    const QString host = QStringLiteral("127.0.0.5");
    const quint16 port = pictures.listen(host);
    ASSERT_NE(port, 0);

    ChatMessage m(b->clock.now());
    m.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.vendorId = kVendor;
    m.senderId = demo.userId;
    // Sends from the same address that the datagram names as the source of the picture; a picture
    // on any other host would not be fetched at all.
    Forger from(host, ports.udp);
    from.send(Forger::make(m.toImageDatagram(host, port), b->clock.now()));
    // The fetch is now waiting inside the handler and the message is already listed, so both the
    // mark and the picture have something to change.
    ASSERT_TRUE(eventually([&] { return asked.load() && b->held(m.messageId).has_value(); }));

    // B's seen mark stops just before it is stored; the picture comes in then.
    std::thread marking([&] {
        b->hold.arm();
        b->chat->markSeen(m.messageId);
    });
    ASSERT_TRUE(b->hold.reached());
    answer.set_value();
    // The picture file appearing shows that the fetch is past its download, with the path of the
    // message as the part still to be stored.
    ASSERT_TRUE(eventually([&] { return QFile::exists(b->pictureOf(m.messageId)); }, 10000));
    // Room for the path to be stored before the mark goes on, were it not made to wait.
    eventually([&] { return b->held(m.messageId)->localImagePath.has_value(); }, 500);
    b->hold.letGo();
    marking.join();
    settle();

    const auto row = b->app.miscDao().getChatMessageById(m.messageId);
    ASSERT_TRUE(row);
    // Whichever of the two changes is stored last must contain the other one. This is checked in
    // the list and in the stored row, since a stale copy could be written back to either.
    for (const ChatMessage& kept : {*b->held(m.messageId), ChatMessageRowMapper::toModel(*row)}) {
        EXPECT_EQ(kept.localImagePath, b->pictureOf(m.messageId));
        EXPECT_TRUE(kept.seenByUserIds.contains(demo.cashierId));
    }
}

TEST_F(ChatServiceTest, ThePictureServerAnswersOnlySignedGetsOfItsOwnPictures) {
    startPair();
    const QString chosen = a->folder.path() + QStringLiteral("/chosen.jpg");
    {
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpegBytes());
    }
    const ChatMessage m = a->chat->sendImage(chosen);
    const QUrl base(QStringLiteral("http://%1:%2").arg(a->address()).arg(a->chat->boundImagePort()));

    PeerClient::Limits limits;
    // Short limits, so that a server which does not answer fails the test within seconds.
    limits.connectMs = 3000;
    limits.callMs = 3000;
    // The vendor is right and the picture exists, so the missing signature is the only reason for
    // the 403.
    const PeerResponse unsigned_ =
        PeerClient::perform("GET", base.resolved(QUrl(QStringLiteral("/chat/img/") + m.messageId)),
                            {{"X-Vendor-Id", kVendor.toUtf8()}}, {}, limits);
    EXPECT_EQ(unsigned_.status, 403);

    struct Case {
        QByteArray method;
        QString path;
        QString vendor;
        int status;
    };
    // An extra segment after the id is tolerated, but the path without an id leads nowhere.
    // Another shop's vendor gives 403 in spite of a good signature, while a wrong method and an
    // unknown id both give 404.
    const Case cases[] = {
        {"GET", QStringLiteral("/chat/img/") + m.messageId, kVendor, 200},
        {"GET", QStringLiteral("/chat/img/") + m.messageId + QStringLiteral("/anything"), kVendor, 200},
        {"GET", QStringLiteral("/chat/img/") + m.messageId, QStringLiteral("VND-OTHER"), 403},
        {"POST", QStringLiteral("/chat/img/") + m.messageId, kVendor, 404},
        {"GET", QStringLiteral("/chat/img"), kVendor, 404},
        {"GET", QStringLiteral("/chat/img/") + QUuid::createUuid().toString(QUuid::WithoutBraces), kVendor, 404},
    };
    const PeerClient client(keyed(kShopKey), limits);
    for (const Case& c : cases) {
        SCOPED_TRACE((c.method + ' ' + c.path.toUtf8()).constData());
        PeerClient::Call call;
        call.method = c.method;
        call.base = base;
        call.path = c.path;
        call.vendorId = c.vendor;
        // The signature carries a time, so the call uses A's own test clock and not that of the
        // machine.
        call.now = a->clock.now();
        const PeerResponse r = client.send(call);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 200) {
            // A status of 200 alone would not show that the right picture was sent.
            EXPECT_EQ(r.body, jpegBytes());
        }
    }
}

// ---- typing marks ----

TEST_F(ChatServiceTest, ATypingMarkWithoutItsEndGoesAtTheFirstSweepPastFiveWholeSeconds) {
    startPair();
    Forger from(a->address(), ports.udp);
    from.send(
        Forger::make(ChatMessage::typingDatagram(kVendor, demo.userId, QStringLiteral("Asha"), true), b->clock.now()));
    ASSERT_TRUE(eventually([&] { return b->chat->typingUsers().value(demo.userId) == "Asha"; }));
    // At exactly five seconds the mark is still there, even though the sweep is run by hand.
    b->clock.advanceSecs(5);
    b->chat->sweepTyping();
    EXPECT_TRUE(b->chat->typingUsers().contains(demo.userId));
    b->clock.advanceSecs(1);
    // No sweep is called here: with the clock at six seconds the counter's own sweep has to remove
    // the mark.
    ASSERT_TRUE(eventually([&] { return b->chat->typingUsers().isEmpty(); }));
}

// The message a colleague was typing takes their typing mark away with it: the mark does not wait
// for an end of the typing that may never come.
TEST_F(ChatServiceTest, AMessageEndsItsSendersTypingMark) {
    startPair();
    Forger from(a->address(), ports.udp);
    from.send(Forger::make(ChatMessage::typingDatagram(kVendor, demo.userId, QStringLiteral("Asha"), true),
                           b->clock.now()));
    ASSERT_TRUE(eventually([&] { return b->chat->typingUsers().contains(demo.userId); }));
    // Same sender as the typing mark; that is what ties the message to the mark it ends.
    ChatMessage m(a->clock.now());
    m.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.vendorId = kVendor;
    m.senderId = demo.userId;
    m.senderName = QStringLiteral("Asha");
    m.content = QStringLiteral("done typing");
    from.send(Forger::make(m.toMessageDatagram(), a->clock.now()));
    ASSERT_TRUE(eventually([&] { return b->held(m.messageId).has_value(); }));
    // The clock stands still, so no sweep can have taken the mark: the message did.
    EXPECT_TRUE(eventually([&] { return b->chat->typingUsers().isEmpty(); }));
}

TEST_F(ChatServiceTest, EachCounterListsTheOthersWhoAreTyping) {
    startPair();
    ChatTerminal& c = make(QStringLiteral("127.0.0.4"), kC);
    c.chat->start();
    // All three start typing before anything is checked, so each counter should hear the two
    // others during the same stretch.
    for (ChatTerminal* t : {a, b, &c}) t->chat->notifyTyping();
    for (ChatTerminal* t : {a, b, &c}) {
        ASSERT_TRUE(eventually([&] { return t->chat->typingUsers().size() == 2; })) << t->address().toStdString();
        // A count of two could also be reached by listing oneself and one colleague, so the
        // counter's own user is ruled out separately.
        EXPECT_FALSE(t->chat->typingUsers().contains(t->currentSession().userId));
    }
    // The end of the typing comes down by itself after the last keystroke.
    for (ChatTerminal* t : {a, b, &c}) {
        ASSERT_TRUE(eventually([&] { return t->chat->typingUsers().isEmpty(); })) << t->address().toStdString();
    }
}

// ---- the cloud relay ----

TEST_F(ChatServiceTest, ThePollCursorIsTheCloudsTimeSentBackAsItCame) {
    ChatTerminal& t = make(QStringLiteral("127.0.0.2"), demo.userId);
    t.chat->start();
    settle();
    const QString pollPath = QStringLiteral("/api/v1/sync/chat/poll");
    // Each matching request overwrites the one before, so what remains is the cursor of the latest
    // poll. It is decoded in full to compare it as the text that was sent.
    auto lastSince = [&] {
        QString since;
        for (const auto& r : server.requests())
            if (r.path == pollPath)
                since = QUrlQuery(r.query).queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
        return since;
    };
    // With no cursor stored yet, the first poll asks for everything since 1970.
    EXPECT_EQ(lastSince(), "1970-01-01T00:00:00.000Z");
    // The key names both the shop and the user, so two users of one counter do not move each
    // other's cursor.
    const QString key = kVendor + u'_' + demo.userId + QStringLiteral("_last_cloud_chat_poll_time");
    EXPECT_EQ(t.chat->cursorKey(), key);

    ChatMessage theirs(t.clock.now());
    theirs.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    theirs.vendorId = kVendor;
    theirs.senderId = demo.cashierId;
    // An image message that comes through the cloud brings neither a local path nor a host to
    // fetch from, which is checked below.
    theirs.type = ChatMessageType::image;
    theirs.content = QStringLiteral("from the cloud");
    const QJsonObject object = ChangeSetEncoders::chatMessageToJson(theirs).toJsonValue().toObject();
    QJsonObject foreign = ChangeSetEncoders::chatMessageToJson(theirs).toJsonValue().toObject();
    // A new id of its own, so that this message can only be refused for its vendor and not as a
    // repeat of the other.
    foreign.insert(QStringLiteral("messageId"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    foreign.insert(QStringLiteral("vendorId"), QStringLiteral("VND-OTHER"));

    CloudStandinServer::Override reply;
    // "T1" is not a date at all. It can only come back unchanged if the cursor is stored and sent
    // as plain text, without being parsed.
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("messages"), QJsonArray{object, foreign}},
                                           {QStringLiteral("serverTime"), QStringLiteral("T1")}})
                     .toJson(QJsonDocument::Compact);
    // The prepared answer is used for one request only; it has to be set again for the next poll.
    reply.times = 1;
    server.setOverride("GET", pollPath, reply);
    t.chat->pollCloud();
    EXPECT_EQ(t.preferences.getString(key), "T1");
    ASSERT_TRUE(t.held(theirs.messageId).has_value());
    EXPECT_EQ(t.held(theirs.messageId)->type, ChatMessageType::image);
    EXPECT_FALSE(t.held(theirs.messageId)->localImagePath);
    EXPECT_FALSE(t.held(theirs.messageId)->imageSourceHost);
    EXPECT_EQ(t.rowsOf(foreign.value(QStringLiteral("messageId")).toString()), 0);
    EXPECT_EQ(t.chat->unreadCount(), 1);
    EXPECT_EQ(t.notifications.load(), 1);

    // No time in the answer: the cursor stays, and the same message is not taken twice.
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("messages"), QJsonArray{object}}}).toJson();
    server.setOverride("GET", pollPath, reply);
    t.chat->pollCloud();
    // The second poll did send the stored text, and since its answer had no time, that text is
    // still the cursor afterwards.
    EXPECT_EQ(lastSince(), "T1");
    EXPECT_EQ(t.preferences.getString(key), "T1");
    EXPECT_EQ(t.chat->messages().size(), 1);
    EXPECT_EQ(t.notifications.load(), 1);
}

// A relay answer that lacks its last chunk is no answer, even when all of its JSON came: a poll
// takes no message and keeps its cursor, an upload marks nothing synced.
TEST_F(ChatServiceTest, ARelayAnswerCutBeforeItsLastChunkMovesNothing) {
    ChatTerminal& t = make(QStringLiteral("127.0.0.2"), demo.userId);
    t.chat->start();
    settle();
    CloudStandinServer::Override cut;
    cut.passThrough = true;
    // The cut lies beyond any real length, so the whole body gets through and only the closing
    // chunk is missing.
    cut.chunkedCutAt = std::numeric_limits<qsizetype>::max();
    cut.times = 1;

    const QString key = t.chat->cursorKey();
    const QString since = QStringLiteral("2025-01-01T00:00:00.000Z");
    // A known cursor in the past, so that both staying put and moving on can be told apart later.
    t.preferences.setString(key, since);
    const QString relayed = server.relayChatText(demo.cashierId, QStringLiteral("from the other counter"))
                                .value(QStringLiteral("messageId"))
                                .toString();
    ASSERT_FALSE(relayed.isEmpty());
    server.setOverride("GET", QStringLiteral("/api/v1/sync/chat/poll"), cut);
    t.chat->pollCloud();
    EXPECT_EQ(t.preferences.getString(key), since);
    EXPECT_FALSE(t.held(relayed).has_value());
    EXPECT_EQ(t.rowsOf(relayed), 0);
    // The cut applied to one answer only. Because the cursor had not moved, this poll asks for the
    // same stretch again and now gets the message.
    t.chat->pollCloud();
    EXPECT_TRUE(t.held(relayed).has_value());
    EXPECT_NE(t.preferences.getString(key), since);

    server.setOverride("POST", QStringLiteral("/api/v1/sync/backup"), cut);
    const ChatMessage sent = t.chat->sendText(QStringLiteral("cut on its way back"));
    settle();
    // The cloud may well have taken the message, but the counter cannot know that, so the row
    // stays unsynced and can be sent again.
    EXPECT_FALSE(t.app.miscDao().getChatMessageById(sent.messageId)->isSynced);
    EXPECT_FALSE(t.held(sent.messageId)->isSynced);
    const ChatMessage next = t.chat->sendText(QStringLiteral("whole"));
    settle();
    EXPECT_TRUE(t.app.miscDao().getChatMessageById(next.messageId)->isSynced);
}

TEST_F(ChatServiceTest, AnUploadMarksSyncedOnlyTheVersionItCarried) {
    startPair();
    // The plain case first: an upload that is accepted marks both the row and the listed message.
    const ChatMessage accepted = b->chat->sendText(QStringLiteral("kept"));
    settle();
    EXPECT_TRUE(b->app.miscDao().getChatMessageById(accepted.messageId)->isSynced);
    EXPECT_TRUE(b->held(accepted.messageId)->isSynced);

    CloudStandinServer::Override refused;
    refused.status = 500;
    // Only one upload is refused, so the later ones in this test are answered normally.
    refused.times = 1;
    server.setOverride("POST", QStringLiteral("/api/v1/sync/backup"), refused);
    const ChatMessage notAccepted = b->chat->sendText(QStringLiteral("not kept"));
    settle();
    EXPECT_FALSE(b->app.miscDao().getChatMessageById(notAccepted.messageId)->isSynced);

    // A's message reaches B; B's seen mark is made while A's upload of the message is still out.
    ASSERT_TRUE(eventually([&] { return a->held(notAccepted.messageId).has_value(); }));
    b->chat->setChatScreenOpen(true);
    std::promise<void> seenArrived;
    a->relay->beforeAnswer = [&] {
        a->relay->beforeAnswer = nullptr;
        seenArrived.get_future().wait_for(std::chrono::seconds(5));
    };
    const ChatMessage out = a->chat->sendText(QStringLiteral("out"));
    a->clock.advanceSecs(1);
    // Proves that the mark is in A's copy before the held answer is let go, so the message has
    // changed since it was uploaded.
    ASSERT_TRUE(eventually([&] { return a->held(out.messageId)->seenByUserIds.contains(demo.cashierId); }));
    seenArrived.set_value();
    settle();
    const auto row = a->app.miscDao().getChatMessageById(out.messageId);
    // The answer confirmed the version without B's mark. Setting the row to synced now would mean
    // that the mark is never uploaded.
    EXPECT_FALSE(row->isSynced);
    EXPECT_TRUE(ChatMessageRowMapper::toModel(*row).seenByUserIds.contains(demo.cashierId));
}

TEST_F(ChatServiceTest, AFailedUploadIsLoggedAsAnUpload) {
    ChatTerminal& t = make(QStringLiteral("127.0.0.2"), demo.userId);
    t.chat->start();
    settle();
    LogCapture log;
    // Fails the call itself instead of answering with an error status, the way a lost connection
    // would.
    t.relay->beforeAnswer = [] { throw AppException(QStringLiteral("the relay went away")); };
    t.chat->sendText(QStringLiteral("lost on the way"));
    settle();
    EXPECT_TRUE(log.contains(QStringLiteral("ChatService: upload failed: the relay went away")))
        << log.joined().toStdString();
    // The failure must not turn up under the wording used for datagrams, which would send a reader
    // of the log looking at the wrong part.
    EXPECT_FALSE(log.contains(QStringLiteral("packet error")));
}

TEST_F(ChatServiceTest, ARestoreThatWroteChatRowsReloadsTheList) {
    ChatTerminal& t = make(QStringLiteral("127.0.0.2"), demo.userId);
    t.chat->start();
    settle();
    // The chat leaves this callback behind when it starts; whoever restores rows calls it to have
    // the list read again.
    auto hook = t.hook();
    ASSERT_TRUE(hook);
    ChatMessage restored(t.clock.now());
    restored.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    restored.vendorId = kVendor;
    restored.senderId = demo.cashierId;
    restored.type = ChatMessageType::image;
    restored.localImagePath = t.pictureOf(restored.messageId);
    // Written straight to the table, as a restore does, so the service knows nothing of the
    // message until the callback runs.
    t.app.miscDao().upsertChatMessage(ChatMessageMapper::toCompanion(restored));
    hook();
    ASSERT_TRUE(t.held(restored.messageId).has_value());
    // Unlike an image from the cloud, a restored one keeps the local path stored in its row.
    EXPECT_EQ(t.held(restored.messageId)->localImagePath, restored.localImagePath);
    EXPECT_EQ(t.chat->unreadCount(), 1);

    t.chat->stop();
    // A stopped chat must take its callback back, or a later restore would call into a service
    // that is no longer running.
    EXPECT_FALSE(t.hook());
}

// ---- sign-out ----

TEST_F(ChatServiceTest, SignOutFreesThePortsAndForgetsTheListUntilTheNextSignIn) {
    startPair();
    const ChatMessage sent = a->chat->sendText(QStringLiteral("before"));
    // B has the message but has not seen it; this unread state is what must come back after the
    // next sign-in.
    ASSERT_TRUE(eventually([&] { return b->chat->unreadCount() == 1; }));

    b->signOut();
    EXPECT_FALSE(b->chat->isStarted());
    EXPECT_TRUE(b->chat->messages().isEmpty());
    EXPECT_EQ(b->chat->unreadCount(), 0);
    EXPECT_EQ(b->chat->boundImagePort(), 0);
    a->signOut();
    // Both counters use the same port numbers, so the ports are free only after both have signed
    // out.
    EXPECT_TRUE(portFree(ports.udp, false));
    EXPECT_TRUE(portFree(ports.image, true));

    b->signIn();
    b->chat->start();
    // Signing out emptied the list but not the table, so the message is read back from its row,
    // still unread.
    ASSERT_TRUE(b->held(sent.messageId).has_value());
    EXPECT_EQ(b->chat->unreadCount(), 1);
}

} // namespace

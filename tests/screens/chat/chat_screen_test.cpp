/*
 * Checks the chat screen from its parts up to the whole. The ChatForms tests call the pure text
 * and colour helpers directly, while the ChatScreenTest cases open a real screen through the
 * fixture. There, chat.set replaces the whole history and the list of people typing, and the tests
 * read back what the screen, its list model and its deck show, or what the recording chat was
 * asked to send. Work that finishes later is awaited with processEventsUntil, with the chat's
 * mutex held where a condition reads its recorded lists. Tests that open the screen repeatedly pop
 * it and flush deferred deletions between rounds.
 */
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QToolButton>

#include "providers/connectivity_notifier.h"
#include "utils/terminal_id.h"
#include "screens/chat/chat_bubble_delegate.h"
#include "screens/chat/chat_message_model.h"
#include "screens/chat/chat_deck.h"
#include "screens/chat/chat_forms.h"
#include "screens/chat/chat_sheets.h"
#include "screens/chat/chat_screen_fixture.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"

namespace chat_screens {
namespace {

using Chat = RecordingChat;

// Where a line of a card draws less than its text needs, or outside the card: empty when it shows
// whole.
QString cutOf(const ChatBubbleLayout::Line& line, const QRect& card) {
    // The place is checked first, since a line big enough for its text is still lost if it lies
    // over the card's edge.
    if (!card.contains(line.rect)) return QStringLiteral("outside its card");
    const QFontMetrics metrics(line.font);
    // The layout puts its own line breaks into the text, so each piece is measured as one drawn
    // line and nothing is wrapped again here.
    const QStringList lines = line.text.split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& l : lines) widest = std::max(widest, metrics.horizontalAdvance(l));
    // The need is the widest piece by the number of pieces times the line spacing: two pieces of
    // 80 and 120 pixels at a spacing of 18 need 120x36. An empty text still counts as one piece.
    const QSize needs(widest, int(lines.size()) * metrics.lineSpacing());
    if (line.rect.width() < needs.width() || line.rect.height() < needs.height())
        return QStringLiteral("%1x%2, needs %3x%4")
            .arg(line.rect.width())
            .arg(line.rect.height())
            .arg(needs.width())
            .arg(needs.height());
    // Empty means whole, so a caller can compare with "" and have a failure print the sizes.
    return QString();
}

// The extent of what is drawn on a button's face in a colour far from the face's own, inside its
// rounded corners: a blank face has none.
QRect markOn(QWidget* button) {
    // On a high-density display the grab has more pixels than the widget has units. Scaling it to
    // the widget's size lets callers compare the result with width() and height().
    const QImage face = button->grab().toImage().scaled(button->size());
    // The most frequent colour is taken as the face's ground, so the helper needs no knowledge of
    // the theme and works for a button of any colour.
    QHash<QRgb, int> counts;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x) ++counts[face.pixel(x, y)];
    QRgb ground = 0;
    // value() gives 0 for a colour not counted, so the starting ground of 0 loses to the first
    // real colour unless that pixel value is itself on the face.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(ground)) ground = it.key();
    auto far = [ground](QRgb c) {
        // The distance is the sum of the three channel differences, from 0 to 765. A grey of 200
        // on a white of 255 gives 3 x 55 = 165 and counts as a mark; a grey of 230 gives 75 and
        // does not, which keeps faint shading out.
        const int distance = std::abs(qRed(c) - qRed(ground)) + std::abs(qGreen(c) - qGreen(ground)) +
                             std::abs(qBlue(c) - qBlue(ground));
        return distance > 90;
    };
    QRect mark;
    // A sixth of the width is skipped on all four sides, so what shows behind the rounded corners
    // is not taken for a mark. On a 48 pixel face that is 8 pixels, leaving 8 to 39 to be
    // searched.
    const int inset = face.width() / 6;
    for (int y = inset; y < face.height() - inset; ++y)
        for (int x = inset; x < face.width() - inset; ++x)
            if (far(face.pixel(x, y))) mark |= QRect(x, y, 1, 1);
    return mark;
}

// Initials come from the first two words, with runs of spaces and outer spaces giving no empty
// word, and a blank name gives "?". A colour depends on the sum of the name's characters, so names
// with the same letters in another order share it.
TEST(ChatForms, InitialsAndColoursComeFromTheNameAsWritten) {
    struct Case {
        QString name;
        QString initials;
    };
    for (const Case& c : {Case{QStringLiteral("  "), QStringLiteral("?")},
                          Case{QStringLiteral("Asha Rani Devi"), QStringLiteral("AR")},
                          Case{QStringLiteral("Asha  Rani"), QStringLiteral("AR")},
                          Case{QStringLiteral(" bina "), QStringLiteral("B")}})
        EXPECT_EQ(chat_forms::initials(c.name), c.initials) << c.name.toStdString();
    // Both orders sum to the same number, so a change to a hash that depends on order would fail
    // here.
    EXPECT_EQ(chat_forms::nameColour(QStringLiteral("ab")), chat_forms::nameColour(QStringLiteral("ba")));
    EXPECT_EQ(chat_forms::avatarColour(QStringLiteral("ab")), chat_forms::avatarColour(QStringLiteral("ba")));
    // 'a' + 'b' = 195, 195 % 6 = 3; a sum of 6 takes the first entry, which the two palettes differ in.
    EXPECT_EQ(chat_forms::nameColour(QStringLiteral("ab")), tone::danger);
    // One character of code 6 gives 6 % 6 = 0, the first entry of each palette. Since the palettes
    // differ there, these two lines catch the name and avatar colours being drawn from the same
    // one.
    EXPECT_EQ(chat_forms::nameColour(QString(QChar(6))), tone::accent);
    EXPECT_EQ(chat_forms::avatarColour(QString(QChar(6))), tone::bannerStart);
}

// The second argument of separatorLabel is the day taken as today, so these labels do not depend
// on the machine's clock.
TEST(ChatForms, SeparatorsTypingLineAndAmounts) {
    const QDate march1(2026, 3, 1);
    EXPECT_EQ(chat_forms::separatorLabel(QDateTime(march1, QTime(0, 1)), march1), QStringLiteral("Today"));
    // One day back across a month's end reads as its date, while the next check, one day back
    // within March, reads "Yesterday".
    EXPECT_EQ(chat_forms::separatorLabel(QDateTime(QDate(2026, 2, 28), QTime(23, 59)), march1),
              QStringLiteral("28 Feb 2026"));
    EXPECT_EQ(chat_forms::separatorLabel(QDateTime(QDate(2026, 3, 14), QTime(9, 0)), QDate(2026, 3, 15)),
              QStringLiteral("Yesterday"));
    // The same day and month as the "Yesterday" case, a year earlier: the year has to count in the
    // comparison.
    EXPECT_EQ(chat_forms::separatorLabel(QDateTime(QDate(2025, 3, 14), QTime(9, 0)), QDate(2026, 3, 15)),
              QStringLiteral("14 Mar 2025"));

    EXPECT_EQ(chat_forms::typingLine({QStringLiteral("A")}), QStringLiteral("A is typing..."));
    // Two names are written out and the rest become a number, so three people give "A, B +1". The
    // verb stays "is" for several people too.
    EXPECT_EQ(chat_forms::typingLine({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}),
              QStringLiteral("A, B +1 is typing..."));
    // Nobody typing gives an empty text, not a bare "is typing...".
    EXPECT_EQ(chat_forms::typingLine({}), QString());
}

// A shared record's figures read as every other screen's: two decimals, Indian grouping, a true
// minus sign; whatever another counter sent, the card still draws.
TEST(ChatForms, RecordCardsShowTheirMoneyInTheScreensForm) {
    struct Case {
        ChatMessageType type;
        QJsonObject record;
        QString line;     // the card's line under its title
        QString subtitle; // the deck's row
    };
    // Undefined leaves the key out of the record, while a JSON null is stored as a value. The
    // cases need both, since a record from elsewhere may lack a price or carry an empty one.
    const auto product = [](QJsonValue mrp, QJsonValue price) {
        QJsonObject o{{QStringLiteral("productName"), QStringLiteral("Dolo")}, {QStringLiteral("currentStock"), 3}};
        if (!mrp.isUndefined()) o.insert(QStringLiteral("mrp"), mrp);
        if (!price.isUndefined()) o.insert(QStringLiteral("sellingPrice"), price);
        return o;
    };
    const QJsonValue none(QJsonValue::Undefined);
    // The cases fix the odd amounts: −0.004 rounds to zero and must lose its minus sign, a number
    // sent as text is read with its outer spaces ignored, text that is no number and null both
    // read as zero, and 1e300, too large to show, becomes a dash.
    for (const Case& c : {
             Case{ChatMessageType::product, product(9794.5, 9500), QStringLiteral("MRP ₹9,794.50   Stock: 3"),
                  QStringLiteral("Selling Price: ₹9,500.00")},
             Case{ChatMessageType::product, product(0, none), QStringLiteral("MRP ₹0.00   Stock: 3"),
                  QStringLiteral("Selling Price: ₹0.00")},
             Case{ChatMessageType::product, product(-27.32, -0.004), QStringLiteral("MRP −₹27.32   Stock: 3"),
                  QStringLiteral("Selling Price: ₹0.00")},
             Case{ChatMessageType::product, product(QStringLiteral(" 1234567.5 "), QStringLiteral("n/a")),
                  QStringLiteral("MRP ₹12,34,567.50   Stock: 3"), QStringLiteral("Selling Price: ₹0.00")},
             Case{ChatMessageType::product, product(1e300, QJsonValue::Null), QStringLiteral("MRP —   Stock: 3"),
                  QStringLiteral("Selling Price: ₹0.00")},
             Case{ChatMessageType::customer,
                  {{QStringLiteral("customerName"), QStringLiteral("Ravi")},
                   {QStringLiteral("outstandingBalance"), -200}},
                  QStringLiteral("Balance: −₹200.00"),
                  QString()},
         }) {
        SCOPED_TRACE(c.line.toStdString());
        const QStringList lines = chat_forms::cardLines(c.type, c.record);
        // A product's money is in its second line, a customer's in its third. The customer record
        // here has no more than a name and a balance, so the balance keeps its place without the
        // other details. value() gives an empty text for a missing line, so a short card fails the
        // comparison instead of stopping the run.
        EXPECT_EQ(lines.value(c.type == ChatMessageType::product ? 1 : 2), c.line);
        // Just the product rows of the deck carry money under the title; the customer's row must
        // have an empty subtitle even though its card shows a balance.
        EXPECT_EQ(chat_forms::recordRow(c.type, c.record).subtitle,
                  c.type == ChatMessageType::product ? c.subtitle : QString());
    }
    const QJsonObject invoice{{QStringLiteral("invoiceNo"), QStringLiteral("B-7")},
                              {QStringLiteral("grandTotal"), 123456.5}};
    EXPECT_EQ(chat_forms::cardLines(ChatMessageType::invoice, invoice).value(2), QStringLiteral("₹1,23,456.50"));
    // An empty record still yields a third line with a zero total, so a damaged invoice message
    // can be drawn.
    EXPECT_EQ(chat_forms::cardLines(ChatMessageType::invoice, {}).value(2), QStringLiteral("₹0.00"));
}

// The second argument is the cursor as a count of characters before it. The query is the text
// between the "@" and the cursor, in lower case, and there is none when the word before the cursor
// holds no "@".
TEST(ChatForms, TheMentionWordIsTheOneBeforeTheCursor) {
    EXPECT_EQ(chat_forms::mentionState(QStringLiteral("hi @Bi"), 6).query, QStringLiteral("bi"));
    // The "@" need not begin the word: in "a@b" what follows it is still a query.
    EXPECT_EQ(chat_forms::mentionState(QStringLiteral("mail a@b"), 8).query, QStringLiteral("b"));
    // The cursor stands after "x", so the earlier "@b" is another word and no longer counts.
    EXPECT_FALSE(chat_forms::mentionState(QStringLiteral("@b x"), 4).query);
    // Back inside the "@" word without typing: the list comes back for it.
    EXPECT_EQ(chat_forms::mentionState(QStringLiteral("@bin x"), 3).query, QStringLiteral("bi"));
    // A cursor beyond the text's end, 5 in a text of 2, gives no new state but asks for the
    // present one to be kept.
    EXPECT_TRUE(chat_forms::mentionState(QStringLiteral("ab"), 5).keep);
    // The six characters up to the cursor end in "@bi", which is replaced by "@Bina Das " with its
    // own space. The rest, " and", follows untouched, hence the two spaces.
    const auto inserted = chat_forms::insertMention(QStringLiteral("ok @bi and"), 6, QStringLiteral("Bina Das"));
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->first, QStringLiteral("ok @Bina Das  and"));
    // The cursor lands after the inserted space: 3 for "ok ", 1 for "@", 8 for the name and 1 for
    // the space make 13.
    EXPECT_EQ(inserted->second, 13);
}

// Follows one screen from no messages to several and then away: the empty view gives way to the
// first message, a separator stands for each day and not for each message, and leaving the screen
// closes the chat.
TEST_F(ChatScreenTest, DaySeparatorsAndTheEmptyView) {
    ChatScreen* screen = openChat();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(chat.open);
    EXPECT_TRUE(namedChild<QWidget>(screen, QStringLiteral("emptyChat"))->isVisible());
    EXPECT_TRUE(screen->separatorLabels().isEmpty());

    const ChatMessage first = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("hi"), at(3, 1, 9, 0));
    chat.set({first});
    EXPECT_FALSE(namedChild<QWidget>(screen, QStringLiteral("emptyChat"))->isVisible());
    EXPECT_EQ(screen->separatorLabels(), QStringList{QStringLiteral("Today")});

    // Two minutes apart but on either side of midnight, the first two messages need separate
    // labels. The third shares the second's day and adds none.
    chat.set({Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("late"), at(2, 28, 23, 59)),
              Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("early"), at(3, 1, 0, 1)),
              Chat::message(kMe, QStringLiteral("Asha Rao"), QStringLiteral("same day"), at(3, 1, 9, 30))});
    EXPECT_EQ(screen->separatorLabels(), (QStringList{QStringLiteral("28 Feb 2026"), QStringLiteral("Today")}));

    // The chat is closed as part of the screen going away, so the check has to wait for the
    // deletion and not just for the pop.
    router->maybePop();
    EXPECT_TRUE(processEventsUntil([&] {
        // The popped screen goes with the next deferred deletion, which a test's own loop never runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !chat.open;
    }));
}

// Two counters signed in as one user: each shows as its own only what was written on it.
TEST_F(ChatScreenTest, OwnMessagesAreThisCountersNotEveryMessageOfTheUser) {
    ChatScreen* screen = openChat();
    ASSERT_NE(screen, nullptr);
    const QString here = ctx().terminalId().keyOrUnknown();
    // The other terminal's key must differ from this one, whatever this machine's key is, so a
    // second constant is ready in case the first is taken.
    const QString there = here == QLatin1String("ZZ9") ? QStringLiteral("ZZ8") : QStringLiteral("ZZ9");
    ChatMessage mine = Chat::message(kMe, QStringLiteral("Asha Rao"), QStringLiteral("from here"), at(3, 1, 9, 0));
    // The sender is kMe in both messages, so it cannot tell them apart. The id made from a
    // terminal's key is what says where each was written.
    mine.messageId = ChatMessage::newMessageId(here);
    ChatMessage otherCounter = Chat::message(kMe, QStringLiteral("Asha Rao"), QStringLiteral("from there"), at(3, 1, 9, 1));
    otherCounter.messageId = ChatMessage::newMessageId(there);
    chat.set({mine, otherCounter});
    const auto own = [screen](const ChatMessage& m) {
        const ChatMessageModel* model = namedChild<ChatMessageModel>(screen, QStringLiteral("messages"));
        return model->index(model->rowOf(m.messageId)).data(ChatMessageModel::OwnRole).toBool();
    };
    EXPECT_TRUE(own(mine));
    EXPECT_FALSE(own(otherCounter));
}

// The header and the empty page say what carries the messages now, and change with it.
TEST_F(ChatScreenTest, TheLinkLinesSayWhatIsUp) {
    // Network, address and cloud state are set before opening, so the first lines checked are what
    // the screen reads at its start and not an answer to a change.
    ctx().connectivity().report(ConnectivityKind::Wifi);
    chat.ip = QStringLiteral("192.168.1.20");
    ChatScreen* screen = openChat();
    ASSERT_NE(screen, nullptr);
    const auto line = [screen](const char* name) { return screen->findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    EXPECT_EQ(line("linkChip"), QStringLiteral("📶  Cloud & LAN sync active"));
    EXPECT_EQ(line("linkSubtitle"), QStringLiteral("Cloud & LAN synced"));
    // The network is still Wi-Fi here: a cloud that cannot be reached takes the cloud out of the
    // line without any change of network.
    links.setCloudUnreachable(true);
    EXPECT_EQ(line("linkChip"), QStringLiteral("📶  LAN sync active · cloud unreachable"));
    EXPECT_EQ(line("linkSubtitle"), QStringLiteral("LAN only · cloud unreachable"));
    links.setCloudUnreachable(false);
    // The address is a plain value of the recording chat. The set that follows, with an unchanged
    // empty history, is what gives the screen cause to read it again.
    chat.ip.reset();
    chat.set({});
    EXPECT_EQ(line("linkSubtitle"), QStringLiteral("Cloud synced · LAN off"));
    // Setting the address before the report lets the one update see both: no network, yet a LAN
    // address.
    chat.ip = QStringLiteral("192.168.1.20");
    ctx().connectivity().report(ConnectivityKind::None);
    EXPECT_EQ(line("linkSubtitle"), QStringLiteral("LAN only · cloud unreachable")) << "no network, no cloud";
    chat.ip.reset();
    chat.set({});
    EXPECT_EQ(line("linkChip"), QStringLiteral("⚠  Not connected · messages are kept here until a link returns"));
}

// Puts five bubbles side by side and reads their computed layouts, so ticks, initials, markup and
// picture states are checked without comparing pixels.
TEST_F(ChatScreenTest, BubblesShowInitialsTicksMentionsAndPictureStates) {
    ChatMessage mine = Chat::message(kMe, QStringLiteral("Asha Rao"), QStringLiteral("stock?"), at(3, 1, 9, 0));
    ChatMessage seen = mine;
    // The copy needs an id of its own, because layouts are looked up by message id and two
    // messages with one id could not be told apart.
    seen.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    seen.seenByUserIds << QStringLiteral("B1");
    ChatMessage mention = Chat::message(QStringLiteral("B1"), QStringLiteral("Asha Rani Devi"),
                                        QStringLiteral("ask @Bina Das <b>"), at(3, 1, 9, 1));
    // The mentioned id is B2, while the name to mark appears in the text alone.
    mention.mentionedUserIds = {QStringLiteral("B2")};
    ChatMessage localOnly = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QString(), at(3, 1, 9, 2),
                                          ChatMessageType::image);
    // The two pictures differ in their id and in the host to fetch from. Without a host the
    // picture is shown as being on the other device, with one as downloading.
    ChatMessage fetching = localOnly;
    fetching.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    fetching.imageSourceHost = QStringLiteral("192.168.1.5");
    chat.set({mine, seen, mention, localOnly, fetching});
    ChatScreen* screen = openChat();

    auto bubble = [&](const ChatMessage& m) { return screen->bubbleLayout(m.messageId); };
    for (const ChatMessage& m : {mine, seen, mention, localOnly, fetching}) ASSERT_NE(bubble(m), nullptr);
    EXPECT_EQ(bubble(mine)->tick.text, QStringLiteral("✓"));
    EXPECT_EQ(bubble(seen)->tick.text, QStringLiteral("✓✓"));
    EXPECT_EQ(bubble(mention)->initials, QStringLiteral("AR"));
    EXPECT_FALSE(bubble(mention)->avatar.isNull());
    // Own bubbles carry no avatar and others' carry no tick, so each side is checked for what it
    // must leave out as well.
    EXPECT_TRUE(bubble(mine)->avatar.isNull());
    EXPECT_TRUE(bubble(mention)->tick.text.isEmpty());
    const QString html = bubble(mention)->html;
    // The mark ends at the first space, so of "@Bina Das" just "@Bina" is emphasised.
    EXPECT_TRUE(html.contains(QStringLiteral(">@Bina</b> Das")));
    // Text typed by people goes into rich text, so its angle brackets must arrive escaped.
    // Otherwise "<b>" would be taken as markup and vanish from the message.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;")));
    EXPECT_EQ(bubble(localOnly)->imageStateKind, ChatBubbleDelegate::kLocalOnly);
    EXPECT_EQ(bubble(fetching)->imageStateKind, ChatBubbleDelegate::kDownloading);
    EXPECT_TRUE(bubble(localOnly)->imageState.text.contains(ChatBubbleDelegate::kLocalOnly));
}

// Checks cards with missing figures, then opens invoices by id: ids of the wrong form do nothing,
// an unknown one gives a message, and a stored one leads to its page.
TEST_F(ChatScreenTest, RecordCardsAndOpeningTheStoredRecord) {
    onWorker([&] { storeInvoice(QStringLiteral("INV-1"), QStringLiteral("B-0001"), InvoiceStatus::completed, at(3, 1, 8, 0)); });
    const ChatMessage bare = Chat::record(ChatMessageType::product, {{QStringLiteral("productName"), QStringLiteral("Dolo")}},
                                          at(3, 1, 9, 0));
    const ChatMessage priced = Chat::record(
        ChatMessageType::product, {{QStringLiteral("productName"), QStringLiteral("Dolo")}, {QStringLiteral("mrp"), 1234.5}},
        at(3, 1, 9, 1));
    const ChatMessage unknown =
        Chat::record(ChatMessageType::invoice, {{QStringLiteral("invoiceId"), QStringLiteral("INV-404")}}, at(3, 1, 9, 2));
    const ChatMessage known =
        Chat::record(ChatMessageType::invoice, {{QStringLiteral("invoiceId"), QStringLiteral("INV-1")}}, at(3, 1, 9, 3));
    ChatMessage notObject = Chat::record(ChatMessageType::invoice, {}, at(3, 1, 9, 4));
    // Valid JSON, but a list and not an object, so there is no record to take an id from.
    notObject.attachmentJson = QStringLiteral("[\"INV-1\"]");
    // The id is a number here. It must be ignored, not turned into the text "1" and looked up.
    const ChatMessage numberId = Chat::record(ChatMessageType::invoice, {{QStringLiteral("invoiceId"), 1}}, at(3, 1, 9, 5));
    chat.set({bare, priced, unknown, known, notObject, numberId});
    ChatScreen* screen = openChat();

    auto lines = [&](const ChatMessage& m) {
        QStringList out;
        for (const auto& l : screen->bubbleLayout(m.messageId)->cardLines) out << l.text;
        return out;
    };
    EXPECT_EQ(lines(bare), (QStringList{QStringLiteral("Dolo"), QStringLiteral("MRP ₹0.00   Stock: 0")}));
    EXPECT_EQ(lines(priced).value(1), QStringLiteral("MRP ₹1,234.50   Stock: 0"));

    screen->openAttachment(notObject);
    screen->openAttachment(numberId);
    // Something that must not happen cannot be waited for. Letting the pool finish and then
    // running the queued events gives a wrongly started lookup time to show its message before the
    // check.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(snack(), QString());

    screen->openAttachment(unknown);
    ASSERT_TRUE(processEventsUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), ChatScreen::kInvoiceNotFound);
    // A failed lookup must leave the user on the chat, with no page opened.
    EXPECT_TRUE(opened.isEmpty());

    // A click on the card in the list.
    const QModelIndex row = namedChild<ChatMessageModel>(screen, QStringLiteral("messages"))->index(namedChild<ChatMessageModel>(screen, QStringLiteral("messages"))->rowOf(known.messageId));
    // The card must lie inside the viewport before its position is used for a click; the known
    // invoice is near the end of the list.
    namedChild<QListView>(screen, QStringLiteral("messageList"))->scrollTo(row);
    const QRect card = screen->bubbleLayout(known.messageId)->card;
    ASSERT_FALSE(card.isNull());
    // Straight to the list: the snack bar above may cover the card's place on the window.
    QWidget* list = namedChild<QListView>(screen, QStringLiteral("messageList"))->viewport();
    // The card's rectangle is relative to its bubble's row, so the row's corner is added to reach
    // viewport coordinates. From here to the end of the test this name hides the fixture's at()
    // for dates.
    const QPoint at = screen->bubbleRect(known.messageId).topLeft() + card.center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // In a press the left button counts as held, in a release no longer, as Qt reports a real
        // click. Sending both to the viewport goes through the list's own mouse handling.
        QMouseEvent e(type, at, list->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &e);
    }
    ASSERT_TRUE(processEventsUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/invoices/detail INV-1")});
}

// The application's large push-button type and padding must not reach a card: at the smallest
// window and a wide one, its name and lines show whole, a long name in two lines ending in an
// ellipsis.
TEST_F(ChatScreenTest, ARecordCardShowsItsNameAndLinesWhole) {
    window->setStyleSheet(AppTheme::lightTheme().styleSheet);
    const QString longName =
        QStringLiteral("Cetirizine Hydrochloride Film Coated Tablets IP 10 mg in a Strip of Fifteen Tablets");
    const ChatMessage product = Chat::record(ChatMessageType::product,
                                             {{QStringLiteral("productName"), QStringLiteral("Cetirizine 10 mg")},
                                              {QStringLiteral("mrp"), 22},
                                              {QStringLiteral("currentStock"), 40}},
                                             at(3, 1, 9, 0));
    // Sent by kMe, so the long name is also tried in a bubble of one's own.
    const ChatMessage mine =
        Chat::record(ChatMessageType::product, {{QStringLiteral("productName"), longName}}, at(3, 1, 9, 1), kMe);
    const ChatMessage invoice = Chat::record(ChatMessageType::invoice,
                                             {{QStringLiteral("invoiceNo"), QStringLiteral("B-000123")},
                                              {QStringLiteral("customerName"), QStringLiteral("Ravi Shankar Prasad")},
                                              {QStringLiteral("grandTotal"), 123456.5}},
                                             at(3, 1, 9, 2));
    const ChatMessage procurement =
        Chat::record(ChatMessageType::procurement,
                     {{QStringLiteral("supplier"), QStringLiteral("Sri Venkateswara Pharma Distributors")},
                      {QStringLiteral("items"), 12}},
                     at(3, 1, 9, 3));
    // The history is set once and outlives the screens: each round below opens a new screen on the
    // same four messages.
    chat.set({product, mine, invoice, procurement});
    for (const QSize size : {QSize(800, 600), QSize(1440, 900)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        ChatScreen* screen = openChat();
        ASSERT_NE(screen, nullptr);
        // Style and size changes post layout requests. They are delivered before reading any
        // rectangle, or the sizes could be those from before the layout.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        for (const ChatMessage& m : {product, mine, invoice, procurement}) {
            const ChatBubbleLayout* bubble = screen->bubbleLayout(m.messageId);
            ASSERT_NE(bubble, nullptr);
            ASSERT_FALSE(bubble->card.isNull());
            EXPECT_TRUE(bubble->body.contains(bubble->card));
            // A copy is extended with the label and the closing line, so one loop measures all the
            // card's texts and the layout itself stays as it was.
            QList<ChatBubbleLayout::Line> lines = bubble->cardLines;
            lines << bubble->cardLabel << bubble->cardMore;
            // Two entries were just added, so three or more means that the card has at least one
            // line of its own.
            ASSERT_GE(lines.size(), 3);
            EXPECT_TRUE(bubble->card.contains(bubble->cardIcon));
            for (const ChatBubbleLayout::Line& l : lines)
                EXPECT_EQ(cutOf(l, bubble->card).toStdString(), "") << l.text.toStdString();
        }
        auto cardLines = [&](const ChatMessage& m) { return screen->bubbleLayout(m.messageId)->cardLines; };
        ASSERT_EQ(cardLines(product).size(), 2);
        EXPECT_EQ(cardLines(product)[0].text, QStringLiteral("Cetirizine 10 mg"));
        EXPECT_EQ(cardLines(product)[1].text, QStringLiteral("MRP ₹22.00   Stock: 40"));
        EXPECT_EQ(screen->bubbleLayout(product.messageId)->cardLabel.text, QStringLiteral("PRODUCT"));
        ASSERT_FALSE(cardLines(mine).isEmpty());
        const ChatBubbleLayout::Line title = cardLines(mine).value(0);
        // One break means two lines, so the long name was neither kept on one line nor allowed a
        // third.
        EXPECT_EQ(title.text.count(QLatin1Char('\n')), 1) << title.text.toStdString();
        EXPECT_TRUE(title.text.endsWith(QStringLiteral("…"))) << title.text.toStdString();
        // What the ellipsis hides stays reachable, since the tooltip holds the full name.
        EXPECT_EQ(title.toolTip, longName);
        // A line held to no number of lines wraps and keeps every word.
        EXPECT_EQ(cardLines(procurement).value(0).text.simplified(),
                  chat_forms::plainText(*chat_forms::parseAttachment(procurement.attachmentJson)).simplified());
        // The screen of this size must be gone before the next is opened, or lookups by name in
        // the next round could meet two screens.
        router->maybePop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A reply starts when a swipe is both rightward and fast enough: 90 pixels in 600 ms is too slow,
// 150 in the same time is enough, and the same speed leftward does nothing.
TEST_F(ChatScreenTest, AFastSwipeRightStartsAReplyAndOptionsFitTheKind) {
    const ChatMessage text = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("need 5 strips"),
                                           at(3, 1, 9, 0));
    const ChatMessage picture = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QString(), at(3, 1, 9, 1),
                                              ChatMessageType::image);
    chat.set({text, picture});
    ChatScreen* screen = openChat();
    const QRect row = screen->bubbleRect(text.messageId);
    ASSERT_FALSE(row.isEmpty());
    QWidget* list = namedChild<QListView>(screen, QStringLiteral("messageList"))->viewport();
    // The start is taken from the row's rectangle, 20 pixels in and halfway down, so it falls on
    // this message whatever its height.
    const QPoint start = row.topLeft() + QPoint(20, row.height() / 2);

    swipe(list, start, 90, 600); // 150 px/s
    EXPECT_FALSE(screen->replyTarget());
    swipe(list, start, -150, 600);
    EXPECT_FALSE(screen->replyTarget());
    swipe(list, start, 150, 600); // 250 px/s
    ASSERT_TRUE(screen->replyTarget());
    EXPECT_EQ(screen->replyPreviewLine(), QStringLiteral("need 5 strips"));

    QDialog* options = screen->showOptions(picture.messageId);
    ASSERT_NE(options, nullptr);
    EXPECT_NE(options->findChild<QPushButton*>(QStringLiteral("Reply")), nullptr);
    // A picture has no text, so its options must not offer to copy any, though replying remains
    // possible.
    EXPECT_EQ(options->findChild<QPushButton*>(QStringLiteral("Copy Text")), nullptr);
    // Replying to the picture replaces the target that the swipe left, and the preview names the
    // kind because there is no text to show.
    options->findChild<QPushButton*>(QStringLiteral("Reply"))->click();
    EXPECT_EQ(screen->replyPreviewLine(), QStringLiteral("📷 Image"));

    options = screen->showOptions(text.messageId);
    auto* copy = options->findChild<QPushButton*>(QStringLiteral("Copy Text"));
    ASSERT_NE(copy, nullptr);
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("need 5 strips"));
}

// Takes one composer through typing, filtering, picking by key, picking by call and sending, so
// each step depends on the text and mentions left by the one before.
TEST_F(ChatScreenTest, MentionsOfferThePeopleTypingAndKeepEveryPick) {
    ChatScreen* screen = openChat();
    chat.set({}, {{QStringLiteral("B1"), QStringLiteral("Bina")}, {QStringLiteral("C1"), QStringLiteral("Chetan")}});
    EXPECT_EQ(screen->typingText(), QStringLiteral("Bina, Chetan is typing..."));
    auto names = [&] {
        QStringList out;
        // A hidden list counts as no suggestions, whatever items it still holds. isHidden() asks
        // about the list itself and not whether its parents are on view.
        if (namedChild<QListWidget>(screen, QStringLiteral("mentionSuggestions"))->isHidden()) return out;
        for (int i = 0; i < namedChild<QListWidget>(screen, QStringLiteral("mentionSuggestions"))->count(); ++i)
            out << namedChild<QListWidget>(screen, QStringLiteral("mentionSuggestions"))->item(i)->data(Qt::UserRole + 1).toString();
        return out;
    };
    type(screen, QStringLiteral("@"));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Bina"), QStringLiteral("Chetan")}));
    type(screen, QStringLiteral("b"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("Bina")});
    // The space ends the "@" word, so the list closes although "@b" is still in the field.
    type(screen, QStringLiteral(" "));
    EXPECT_TRUE(names().isEmpty());
    EXPECT_GT(chat.typed.load(), 0);

    namedChild<QPlainTextEdit>(screen, QStringLiteral("messageField"))->clear();
    type(screen, QStringLiteral("@b"));
    // While suggestions are open, Return picks and must not send. The same key sends further down,
    // when no list is open.
    QTest::keyClick(namedChild<QPlainTextEdit>(screen, QStringLiteral("messageField")), Qt::Key_Return); // picks the first suggestion
    EXPECT_EQ(namedChild<QPlainTextEdit>(screen, QStringLiteral("messageField"))->toPlainText(), QStringLiteral("@Bina "));
    // "@", four letters and a space put the cursor at 6, ready for the next word.
    EXPECT_EQ(namedChild<QPlainTextEdit>(screen, QStringLiteral("messageField"))->textCursor().position(), 6);
    EXPECT_EQ(screen->mentionedUserIds(), QStringList{QStringLiteral("B1")});
    type(screen, QStringLiteral("@bi"));
    // The same person picked again is kept as a second entry: the ids follow the picks and are not
    // reduced to distinct people.
    screen->insertMention(QStringLiteral("B1"), QStringLiteral("Bina"));
    EXPECT_EQ(screen->mentionedUserIds(), (QStringList{QStringLiteral("B1"), QStringLiteral("B1")}));

    QTest::keyClick(namedChild<QPlainTextEdit>(screen, QStringLiteral("messageField")), Qt::Key_Return);
    // The lock is needed because the chat may be recording the text on another thread while this
    // condition is polled.
    ASSERT_TRUE(processEventsUntil([&] { QMutexLocker l(&chat.mutex); return !chat.texts.isEmpty(); }));
    // The space after the second name is trimmed before sending, while the one between the names
    // stays.
    EXPECT_EQ(chat.texts, QStringList{QStringLiteral("@Bina @Bina")});
    EXPECT_EQ(chat.mentions.value(0), (QStringList{QStringLiteral("B1"), QStringLiteral("B1")}));
    ASSERT_TRUE(processEventsUntil([&] { return screen->mentionedUserIds().isEmpty(); }));
    EXPECT_TRUE(namedChild<QPlainTextEdit>(screen, QStringLiteral("messageField"))->toPlainText().isEmpty());
}

// The composer's round buttons are narrower than the padding the application gives a push
// button: their marks must still show, whole, with the attach sheet closed and open.
TEST_F(ChatScreenTest, TheAttachAndSendButtonsShowTheirMarks) {
    window->setStyleSheet(AppTheme::lightTheme().styleSheet);
    ChatScreen* screen = openChat();
    ASSERT_NE(screen, nullptr);
    auto* attach = screen->findChild<QPushButton*>(QStringLiteral("attachButton"));
    ASSERT_NE(attach, nullptr);
    // The closed state comes first and the sheet is then toggled once, so the assertion below also
    // confirms that the toggle did open it.
    for (const bool open : {false, true}) {
        if (open) screen->toggleAttachSheet();
        ASSERT_EQ(namedChild<QWidget>(screen, QStringLiteral("attachSheet"))->isVisible(), open);
        for (QPushButton* button : {attach, namedChild<QPushButton>(screen, QStringLiteral("sendButton"))}) {
            const QRect mark = markOn(button);
            // A blank or clipped face gives an extent of zero or a sliver. A quarter of the side
            // asks for a real mark: on a 48 pixel button, at least 12 pixels each way.
            EXPECT_GE(mark.width(), button->width() / 4) << button->objectName().toStdString() << " open " << open;
            EXPECT_GE(mark.height(), button->height() / 4) << button->objectName().toStdString() << " open " << open;
        }
    }
}

// The field is emptied as soon as a send starts, so the failure path has to put back both the text
// and the reply. The second half shows that what was put back can be sent as it stands.
TEST_F(ChatScreenTest, BlankTextStaysAndAFailedSendGivesTheTextBack) {
    const ChatMessage text = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("ok"), at(3, 1, 9, 0));
    chat.set({text});
    ChatScreen* screen = openChat();
    type(screen, QStringLiteral("   "));
    screen->send();
    // A blank send should start no work, so the pool is drained first; the empty record below then
    // means that nothing was sent, not that it was still on its way.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(namedChild<QPlainTextEdit>(screen, QStringLiteral("messageField"))->toPlainText(), QStringLiteral("   "));
    EXPECT_TRUE(chat.texts.isEmpty());

    namedChild<QPlainTextEdit>(screen, QStringLiteral("messageField"))->clear();
    screen->startReply(text);
    chat.failure = QStringLiteral("DatabaseService: Database not initialized. Call initialize(vendorId) first.");
    type(screen, QStringLiteral("  on my way "));
    screen->send();
    // Checked before any events run, so the field is emptied at once and not when the send's
    // answer arrives.
    EXPECT_TRUE(namedChild<QPlainTextEdit>(screen, QStringLiteral("messageField"))->toPlainText().isEmpty());
    ASSERT_TRUE(processEventsUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), chat.failure);
    // The text comes back trimmed, as it was to be sent, not as it was typed.
    EXPECT_EQ(namedChild<QPlainTextEdit>(screen, QStringLiteral("messageField"))->toPlainText(), QStringLiteral("on my way"));
    ASSERT_TRUE(screen->replyTarget());

    chat.failure.clear();
    screen->send();
    ASSERT_TRUE(processEventsUntil([&] { return !screen->replyTarget(); }));
    // One text for two attempts: the failed one left no record, and the second used the restored
    // text without any typing.
    EXPECT_EQ(chat.texts, QStringList{QStringLiteral("on my way")});
    EXPECT_EQ(chat.replies.value(0), text.messageId);
}

// Checks the order, the limit and the filter of the share pickers against stored records, and then
// what is put into the message when one is chosen.
TEST_F(ChatScreenTest, PickersOfferTheFirstTenByNameAndEveryStatusOfInvoices) {
    onWorker([&] {
        // Stored from 12 down to 1, so the expected order cannot come from the order of storing.
        // The two-digit numbers make order by name and by number agree.
        for (int i = 12; i >= 1; --i)
            storeCustomer(QStringLiteral("C%1").arg(i), QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0')));
        // This name would sort before all the others, so if the record were offered it would take
        // the first place and the list below would not match.
        storeCustomer(QStringLiteral("C0"), QStringLiteral("Aaron Gone"), true);
        storeInvoice(QStringLiteral("INV-D"), QStringLiteral("DRAFT-1"), InvoiceStatus::draft, at(2, 27, 10, 0));
        storeInvoice(QStringLiteral("INV-C"), QStringLiteral("B-0002"), InvoiceStatus::completed, at(2, 26, 10, 0));
    });
    ChatScreen* screen = openChat();
    // Looked up anew at each call, because the dialog opens later and is replaced by another. It
    // is null while no dialog or one of another kind is open. The name hides the fixture's picker
    // in this test.
    auto picker = [&] { return qobject_cast<ChatRecordPicker*>(screen->openDialog()); };
    auto titles = [&] {
        QStringList out;
        for (int i = 0; i < picker()->list()->count(); ++i) out << picker()->list()->item(i)->data(Qt::UserRole).toString();
        return out;
    };

    screen->toggleAttachSheet();
    EXPECT_TRUE(namedChild<QWidget>(screen, QStringLiteral("attachSheet"))->isVisible());
    namedChild<QWidget>(screen, QStringLiteral("attachSheet"))->findChild<QPushButton*>(QStringLiteral("Customer"))->click();
    // Choosing a kind closes the sheet at once, before the picker has come up.
    EXPECT_FALSE(namedChild<QWidget>(screen, QStringLiteral("attachSheet"))->isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return picker() != nullptr; }));
    QStringList expected;
    for (int i = 1; i <= 10; ++i) expected << QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(titles(), expected);
    picker()->choose(0);
    ASSERT_TRUE(processEventsUntil([&] { QMutexLocker l(&chat.mutex); return !chat.attachments.isEmpty(); }));
    EXPECT_EQ(chat.attachments[0].first, ChatMessageType::customer);
    EXPECT_EQ(chat.attachments[0].second.value(QStringLiteral("customerId")).toString(), QStringLiteral("C1"));
    // toString() gives an empty text for a missing key as well, so this holds whether the phone is
    // left out or sent empty.
    EXPECT_EQ(chat.attachments[0].second.value(QStringLiteral("phone")).toString(), QString());
    EXPECT_DOUBLE_EQ(chat.attachments[0].second.value(QStringLiteral("outstandingBalance")).toDouble(), 250.5);

    screen->pickAndShare(ChatMessageType::invoice);
    // The title is part of the condition because the customer picker may still be the open dialog
    // for a moment; a check for any picker could read the old list.
    ASSERT_TRUE(processEventsUntil([&] { return picker() && picker()->windowTitle() == QStringLiteral("Share Invoice"); }));
    // The newer draft of 27 February stands before the completed invoice of the 26th: drafts are
    // offered too, and the latest comes first.
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("DRAFT-1"), QStringLiteral("B-0002")}));
    // Return takes the list's current row without any arrow key, so the first row must be current
    // when the picker opens. The draft status below confirms which row it was.
    QTest::keyClick(picker()->list(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { QMutexLocker l(&chat.mutex); return chat.attachments.size() == 2; }));
    EXPECT_EQ(chat.attachments[1].second.value(QStringLiteral("status")).toString(), QStringLiteral("draft"));
    // The date is written with milliseconds and no zone, so it reads as local time.
    EXPECT_EQ(chat.attachments[1].second.value(QStringLiteral("invoiceDate")).toString(),
              QStringLiteral("2026-02-27T10:00:00.000"));
}

// Sends the same picture twice, first with the chat failing and then not, to show that the reply
// is dropped after success alone.
TEST_F(ChatScreenTest, APictureGoesThroughThePickerAndKeepsTheReplyOnFailure) {
    const ChatMessage text = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("photo?"), at(3, 1, 9, 0));
    chat.set({text});
    ChatScreen* screen = openChat();
    TempFolder folder;
    const QString path = folder.path() + QStringLiteral("/shelf.jpg");
    // A real image file is written, so the send has something to open and read.
    QImage(8, 8, QImage::Format_RGB32).save(path, "JPG");
    picker->answer = path;
    screen->startReply(text);
    chat.failure = QStringLiteral("Chat not started or local IP unavailable");
    screen->pickImage();
    ASSERT_TRUE(processEventsUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), chat.failure);
    EXPECT_TRUE(screen->replyTarget());

    chat.failure.clear();
    screen->pickImage();
    ASSERT_TRUE(processEventsUntil([&] { return !screen->replyTarget(); }));
    // One path after two attempts shows that the failed one recorded no picture.
    EXPECT_EQ(chat.images, QStringList{path});
    EXPECT_EQ(chat.replies.value(0), text.messageId);
}

// Crosses the width limit by a single pixel, from 899 to 900, and follows the deck from a sheet
// opened by a button to a panel that is simply there.
TEST_F(ChatScreenTest, TheDeckIsASidePanelFrom900PixelsWithCountsOfWhatWasShared) {
    window->resize(899, 800);
    ChatScreen* screen = openChat();
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->isWide());
    EXPECT_TRUE(namedChild<QToolButton>(screen, QStringLiteral("deckButton"))->isVisible());
    EXPECT_EQ(screen->deckPanel(), nullptr);

    chat.set({Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QString(), at(3, 1, 9, 0), ChatMessageType::image),
              Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QString(), at(3, 1, 9, 1), ChatMessageType::image),
              Chat::record(ChatMessageType::product, {{QStringLiteral("productName"), QStringLiteral("Dolo")}},
                           at(3, 1, 9, 2)),
              Chat::record(ChatMessageType::customer, {{QStringLiteral("customerName"), QStringLiteral("Ravi")}},
                           at(3, 1, 9, 3))});
    namedChild<QToolButton>(screen, QStringLiteral("deckButton"))->click();
    ChatDeck* sheet = screen->deckSheet();
    ASSERT_NE(sheet, nullptr);
    // No address has been set yet, so the deck shows its waiting text and not an empty value.
    EXPECT_EQ(sheet->networkValue(QStringLiteral("My Local IP")), ChatDeck::kDetermining);
    sheet->tabButton(2)->click();
    ASSERT_EQ(sheet->recordRows().size(), 2);
    // Ravi was shared at 9:03 and Dolo at 9:02, so the newest stands on top. The pictures make no
    // rows.
    EXPECT_EQ(sheet->recordRows()[0]->property("title").toString(), QStringLiteral("Ravi")); // newest first
    EXPECT_EQ(sheet->recordRows()[1]->property("subtitle").toString(), QStringLiteral("Selling Price: ₹0.00"));
    // The sheet is a dialog over the screen, so it is closed before the window widens and the
    // panel takes its place.
    screen->openDialog()->close();

    // The address is set before the window widens, so the panel built then already shows it.
    chat.ip = QStringLiteral("192.168.1.20");
    window->resize(900, 800);
    ASSERT_TRUE(processEventsUntil([&] { return screen->isWide(); }));
    EXPECT_FALSE(namedChild<QToolButton>(screen, QStringLiteral("deckButton"))->isVisible());
    ASSERT_NE(screen->deckPanel(), nullptr);
    EXPECT_TRUE(screen->deckPanel()->isVisible());
    EXPECT_EQ(screen->deckPanel()->tab(), 2); // the tab chosen in the sheet
    // The network tab carries no count at all, which is not the same as a count of zero.
    EXPECT_EQ(screen->deckPanel()->badge(0), std::nullopt);
    EXPECT_EQ(screen->deckPanel()->badge(1), 2);
    EXPECT_EQ(screen->deckPanel()->badge(2), 2);
    EXPECT_EQ(screen->deckPanel()->networkValue(QStringLiteral("My Local IP")), QStringLiteral("192.168.1.20"));

    // The customer is gone from the new history, so the record count has to fall as well as rise,
    // while someone typing appears in the panel.
    chat.set({Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QString(), at(3, 1, 9, 0), ChatMessageType::image),
              Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QString(), at(3, 1, 9, 1), ChatMessageType::image),
              Chat::record(ChatMessageType::product, {{QStringLiteral("productName"), QStringLiteral("Dolo")}},
                           at(3, 1, 9, 2))},
             {{QStringLiteral("B1"), QStringLiteral("Bina")}});
    EXPECT_EQ(screen->deckPanel()->badge(1), 2);
    EXPECT_EQ(screen->deckPanel()->badge(2), 1);
    EXPECT_EQ(screen->deckPanel()->typingRows(), QStringList{QStringLiteral("Bina")});
}

// Records shared while the side panel is open take the places a deck built anew gives them, newest
// first and, at one time, in the order they came; a procurement is no row, and a picture counts.
TEST_F(ChatScreenTest, RecordsSharedWhileTheDeckIsOpenTakeTheirPlacesInIt) {
    ChatScreen* screen = openChat();
    auto named = [](ChatMessageType type, const char* key, const char* name, const QDateTime& when) {
        return Chat::record(type, {{QString::fromLatin1(key), QString::fromLatin1(name)}}, when);
    };
    // The list grows through the whole test and is handed over whole each time, so each case's
    // rows cover everything shared so far.
    QList<ChatMessage> list{named(ChatMessageType::product, "productName", "Dolo", at(3, 1, 9, 2)),
                            named(ChatMessageType::customer, "customerName", "Ravi", at(3, 1, 9, 5))};
    chat.set(list);
    ASSERT_NE(screen->deckPanel(), nullptr);
    auto titles = [](ChatDeck* deck) {
        QStringList out;
        for (const QPushButton* row : deck->recordRows()) out << row->property("title").toString();
        return out;
    };
    ASSERT_EQ(titles(screen->deckPanel()), (QStringList{QStringLiteral("Ravi"), QStringLiteral("Dolo")}));

    // INV-7 has the same time as Ravi, 9:05, but came later and so stands below him. The
    // procurement of 9:06 adds no row, and the picture adds to the other badge. Without pictures
    // that badge is absent, not zero.
    const struct {
        QList<ChatMessage> added;
        QStringList rows;
        std::optional<int> pictures;
    } cases[] = {
        {{named(ChatMessageType::customer, "customerName", "Asha", at(3, 1, 9, 3))},
         {QStringLiteral("Ravi"), QStringLiteral("Asha"), QStringLiteral("Dolo")}, std::nullopt},
        {{named(ChatMessageType::invoice, "invoiceNo", "INV-7", at(3, 1, 9, 5)),
          named(ChatMessageType::procurement, "supplierName", "Medline", at(3, 1, 9, 6)),
          named(ChatMessageType::product, "productName", "ORS", at(3, 1, 9, 7))},
         {QStringLiteral("ORS"), QStringLiteral("Ravi"), QStringLiteral("INV-7"), QStringLiteral("Asha"),
          QStringLiteral("Dolo")}, std::nullopt},
        {{Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QString(), at(3, 1, 9, 8), ChatMessageType::image),
          named(ChatMessageType::customer, "customerName", "Zara", at(3, 1, 9, 9))},
         {QStringLiteral("Zara"), QStringLiteral("ORS"), QStringLiteral("Ravi"), QStringLiteral("INV-7"),
          QStringLiteral("Asha"), QStringLiteral("Dolo")}, 1},
    };
    for (const auto& c : cases) {
        list << c.added;
        chat.set(list);
        QCoreApplication::processEvents();
        ChatDeck* panel = screen->deckPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(titles(panel), c.rows);
        EXPECT_EQ(panel->badge(2), int(c.rows.size()));
        EXPECT_EQ(panel->badge(1), c.pictures);
        // The count is in the accessible name too, so someone who hears the tab is told the same
        // number that others see.
        EXPECT_EQ(panel->tabButton(2)->accessibleName(), QStringLiteral("Records, %1").arg(c.rows.size()));
        // As a deck built from the whole chat lists them.
        namedChild<QToolButton>(screen, QStringLiteral("deckButton"))->click();
        ChatDeck* sheet = screen->deckSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(titles(panel), titles(sheet));
        // Closed in each round, so the next comparison is against a newly built sheet.
        screen->openDialog()->close();
    }
}

// At the narrowest window with the side panel, each of the three equal tabs shows its whole name:
// no word broken or cut, every line its height, inside the deck, whichever tab is chosen.
TEST_F(ChatScreenTest, TheDeckTabsShowTheirWholeNamesInThePanel) {
    window->setStyleSheet(AppTheme::lightTheme().styleSheet);
    // 900 is the least width at which the panel shows, so the tabs are at their tightest here.
    window->resize(900, 700);
    // One picture and one record give two of the tabs a badge, which has to share the room with
    // the name.
    chat.set(
        {Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QString(), at(3, 1, 9, 0), ChatMessageType::image),
         Chat::record(ChatMessageType::product, {{QStringLiteral("productName"), QStringLiteral("Dolo")}},
                      at(3, 1, 9, 2))});
    ChatScreen* screen = openChat();
    ASSERT_TRUE(processEventsUntil([&] { return screen->deckPanel() && screen->deckPanel()->isVisible(); }));
    ChatDeck* deck = screen->deckPanel();
    const QStringList names{QStringLiteral("Network & Sync"), QStringLiteral("Media"), QStringLiteral("Records")};
    // The chosen tab may be drawn differently, so the sizes are measured with the first and then
    // the last one chosen.
    for (const int chosen : {0, 2}) {
        deck->tabButton(chosen)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(QStringLiteral("tab %1 with %2 chosen").arg(i).arg(chosen).toStdString());
            const QLabel* name = namedChild<QLabel>(deck->tabButton(i), QStringLiteral("deckTabLabel"));
            EXPECT_TRUE(name->isVisible());
            EXPECT_EQ(name->text(), names[i]);
            const QRect at(name->mapTo(deck, QPoint(0, 0)), name->size());
            EXPECT_TRUE(deck->rect().contains(at));
            EXPECT_TRUE(deck->tabButton(i)->rect().contains(
                QRect(name->mapTo(deck->tabButton(i), QPoint(0, 0)), name->size())));
            // The name may wrap, and heightForWidth tells how tall it then is at the width it was
            // given; a smaller label would cut off its last line.
            EXPECT_GE(name->height(), name->heightForWidth(name->width()));
            // A word wider than the label would be broken or cut even if the height sufficed.
            // "Network & Sync" is tried as three words, since a wrap may fall at its spaces.
            for (const QString& word : names[i].split(QLatin1Char(' ')))
                EXPECT_LE(name->fontMetrics().horizontalAdvance(word), name->contentsRect().width())
                    << word.toStdString();
            // One pixel of difference is allowed, because a width such as 320 cannot be shared
            // among three tabs in equal whole pixels.
            EXPECT_NEAR(deck->tabButton(i)->width(), deck->tabButton(0)->width(), 1);
        }
    }
    EXPECT_EQ(deck->badge(1), 1);
    EXPECT_EQ(deck->badge(2), 1);
}

// Four messages, two of which must be left alone: one's own, and one that already carries this
// user's mark. The rest are marked in the order of the history.
TEST_F(ChatScreenTest, OpeningMarksEveryUnseenMessageOfOthers) {
    ChatMessage mine = Chat::message(kMe, QStringLiteral("Asha Rao"), QStringLiteral("mine"), at(3, 1, 8, 0));
    ChatMessage one = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("one"), at(3, 1, 9, 0));
    ChatMessage two = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("two"), at(3, 1, 9, 1));
    ChatMessage already = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("old"), at(3, 1, 7, 0));
    already.seenByUserIds << kMe;
    chat.set({already, mine, one, two});
    openChat();
    // The marks arrive after the screen is open and possibly from another thread, hence the wait
    // and the lock.
    ASSERT_TRUE(processEventsUntil([&] { QMutexLocker l(&chat.mutex); return chat.seen.size() == 2; }));
    EXPECT_EQ(chat.seen, (QStringList{one.messageId, two.messageId}));
}

// What the list's model told its view about one change of the chat.
struct RowSignals {
    // The spies count from the moment they are made, so one is built after the screen is open and
    // its first filling is not counted. The member moved listens to layoutChanged, which a model
    // sends when rows change order.
    explicit RowSignals(QAbstractItemModel* model)
        : reset(model, &QAbstractItemModel::modelReset), inserted(model, &QAbstractItemModel::rowsInserted),
          removed(model, &QAbstractItemModel::rowsRemoved), changed(model, &QAbstractItemModel::dataChanged),
          moved(model, &QAbstractItemModel::layoutChanged) {}
    // The sum lets a test say that nothing else happened: a total equal to the expected signals
    // rules out an extra reset or redraw.
    int total() const {
        return int(reset.count() + inserted.count() + removed.count() + changed.count() + moved.count());
    }
    QSignalSpy reset, inserted, removed, changed, moved;
};

TEST_F(ChatScreenTest, ATypingMarkChangesOnlyTheTypingLine) {
    // Bina's message is seen already, so no seen mark of the screen's own lands while the typing
    // marks come and go.
    ChatMessage seen = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("hi"), at(2, 28, 9, 0));
    seen.seenByUserIds << kMe;
    const QList<ChatMessage> history{seen,
                                     Chat::message(kMe, QStringLiteral("Asha Rao"), QStringLiteral("hello"), at(3, 1, 9, 1))};
    chat.set(history);
    ChatScreen* screen = openChat();
    ASSERT_NE(screen, nullptr);
    const int rows = namedChild<ChatMessageModel>(screen, QStringLiteral("messages"))->rowCount();
    RowSignals spy(namedChild<ChatMessageModel>(screen, QStringLiteral("messages")));

    chat.set(history, {{QStringLiteral("B1"), QStringLiteral("Bina")}});
    EXPECT_EQ(screen->typingText(), QStringLiteral("Bina is typing..."));
    chat.set(history);
    EXPECT_EQ(screen->typingText(), QString());
    // No signal at all means that the model recognised the same history and left the view, with
    // its scroll position and selection, undisturbed.
    EXPECT_EQ(spy.total(), 0);
    EXPECT_EQ(namedChild<ChatMessageModel>(screen, QStringLiteral("messages"))->rowCount(), rows);
}

TEST_F(ChatScreenTest, ANewMessageIsInsertedAtTheEndWithItsDayOnly) {
    struct Case {
        const char* name;
        QDateTime at;
        QStringList inserted; // the new rows: separator labels, or "message"
    };
    // Both already seen here: opening then marks nothing off the GUI thread, whose answer could land
    // while the new message arrives and change an old row too.
    ChatMessage last = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("old"), at(2, 28, 9, 0));
    last.seenByUserIds << kMe;
    ChatMessage older =
        Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("older"), at(2, 27, 9, 0));
    older.seenByUserIds << kMe;
    // The history fills four rows, two labels and two messages. The same day adds row 4 alone; a
    // new day adds rows 4 and 5, its label and the message, in one insertion.
    for (const Case& c : {Case{"the same day", at(2, 28, 18, 0), {QStringLiteral("message")}},
                          Case{"a new day", at(3, 1, 9, 0), {QStringLiteral("Today"), QStringLiteral("message")}}}) {
        SCOPED_TRACE(c.name);
        const QList<ChatMessage> history{older, last};
        chat.set(history);
        ChatScreen* screen = openChat();
        ASSERT_NE(screen, nullptr);
        ChatMessageModel* model = namedChild<ChatMessageModel>(screen, QStringLiteral("messages"));
        const int rows = model->rowCount();
        RowSignals spy(model);

        const ChatMessage added = Chat::message(QStringLiteral("C1"), QStringLiteral("Chetan"), QStringLiteral("new"), c.at);
        chat.set(history + QList<ChatMessage>{added});
        ASSERT_EQ(spy.inserted.count(), 1);
        // A rowsInserted signal carries the parent, the first row and the last row, so entries 1
        // and 2 give the range.
        EXPECT_EQ(spy.inserted[0][1].toInt(), rows);
        EXPECT_EQ(spy.inserted[0][2].toInt(), rows + int(c.inserted.size()) - 1);
        // The insertion is the one signal of the change: no reset and no redraw of old rows came
        // with it.
        EXPECT_EQ(spy.total(), 1);
        ASSERT_EQ(model->rowCount(), rows + c.inserted.size());
        QStringList shown;
        // A separator row has no message, which tells the two kinds of row apart; for a separator
        // its label is noted instead.
        for (int row = rows; row < model->rowCount(); ++row)
            shown << (model->messageAt(row) ? QStringLiteral("message")
                                            : model->index(row).data(ChatMessageModel::LabelRole).toString());
        EXPECT_EQ(shown, c.inserted);
        EXPECT_EQ(model->rowOf(added.messageId), model->rowCount() - 1);
        // The screen is removed within the loop so that the next case opens on the plain history
        // again.
        router->maybePop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Changes one message and then two neighbours, to show that touching rows are reported as one
// range and not one by one.
TEST_F(ChatScreenTest, ASeenMarkRedrawsOnlyItsRows) {
    QList<ChatMessage> history;
    // All four are one's own messages, the kind that carries ticks, and share a day, so row 0 is
    // the label and the messages fill rows 1 to 4.
    for (int i = 0; i < 4; ++i)
        history << Chat::message(kMe, QStringLiteral("Asha Rao"), QStringLiteral("m%1").arg(i), at(3, 1, 9, i));
    chat.set(history);
    ChatScreen* screen = openChat();
    ASSERT_NE(screen, nullptr);
    ChatMessageModel* model = namedChild<ChatMessageModel>(screen, QStringLiteral("messages"));
    RowSignals spy(model);

    // Bina sees the second, then the third and fourth together.
    history[1].seenByUserIds << QStringLiteral("B1");
    chat.set(history);
    history[2].seenByUserIds << QStringLiteral("B1");
    history[3].seenByUserIds << QStringLiteral("B1");
    chat.set(history);
    ASSERT_EQ(spy.changed.count(), 2);
    EXPECT_EQ(spy.total(), 2);
    auto rowsOf = [&](int signal) {
        return std::make_pair(spy.changed[signal][0].toModelIndex().row(), spy.changed[signal][1].toModelIndex().row());
    };
    // The first and last row of each signal are compared with the model's own rows: 2 to 2 for the
    // first change, 3 to 4 for the second.
    EXPECT_EQ(rowsOf(0), std::make_pair(model->rowOf(history[1].messageId), model->rowOf(history[1].messageId)));
    EXPECT_EQ(rowsOf(1), std::make_pair(model->rowOf(history[2].messageId), model->rowOf(history[3].messageId)));
    QStringList ticks;
    for (const ChatMessage& m : history) ticks << screen->bubbleLayout(m.messageId)->tick.text;
    EXPECT_EQ(ticks, (QStringList{QStringLiteral("✓"), QStringLiteral("✓✓"), QStringLiteral("✓✓"), QStringLiteral("✓✓")}));
}

// A history that lost a message is shown again whole, its days counted afresh.
TEST_F(ChatScreenTest, AHistoryThatLostAMessageIsShownAgain) {
    const ChatMessage first = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("a"), at(2, 28, 9, 0));
    const ChatMessage second = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("b"), at(3, 1, 9, 0));
    chat.set({first, second});
    ChatScreen* screen = openChat();
    ASSERT_NE(screen, nullptr);
    RowSignals spy(namedChild<ChatMessageModel>(screen, QStringLiteral("messages")));
    // The lost message was the first and took its day with it, so the remaining rows shift up. The
    // model answers with one reset and no row removals.
    chat.set({second});
    EXPECT_EQ(spy.reset.count(), 1);
    EXPECT_EQ(screen->separatorLabels(), QStringList{QStringLiteral("Today")});
    EXPECT_EQ(namedChild<ChatMessageModel>(screen, QStringLiteral("messages"))->rowOf(first.messageId), -1);
    // Row 0 holds the "Today" label, so the one remaining message is in row 1.
    EXPECT_EQ(namedChild<ChatMessageModel>(screen, QStringLiteral("messages"))->rowOf(second.messageId), 1);
    EXPECT_NE(screen->bubbleLayout(second.messageId), nullptr);
}

// The rows are a label, the older message, a label and the newer message. Moving up must therefore
// go from row 3 to row 1, past a separator that cannot be chosen.
TEST_F(ChatScreenTest, TheKeyboardMovesBetweenMessagesAndOpensTheirOptions) {
    const ChatMessage older = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("older"), at(2, 28, 9, 0));
    const ChatMessage newer = Chat::message(QStringLiteral("B1"), QStringLiteral("Bina"), QStringLiteral("newer"), at(3, 1, 9, 0));
    chat.set({older, newer});
    ChatScreen* screen = openChat();
    ASSERT_NE(screen, nullptr);
    QListView* list = namedChild<QListView>(screen, QStringLiteral("messageList"));
    list->setFocus();
    // Focus may arrive only once events have run, and the keys below are meant for a list that has
    // it.
    ASSERT_TRUE(processEventsUntil([&] { return list->hasFocus(); }));
    ChatMessageModel* model = namedChild<ChatMessageModel>(screen, QStringLiteral("messages"));
    // The newest message is current without any key having been pressed, so the keyboard starts
    // where the reader is.
    EXPECT_EQ(list->currentIndex().row(), model->rowOf(newer.messageId));
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().row(), model->rowOf(older.messageId));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_NE(screen->openDialog(), nullptr);
    EXPECT_EQ(screen->openDialog()->objectName(), QStringLiteral("messageOptions"));
    screen->openDialog()->findChild<QPushButton*>(QStringLiteral("Reply"))->click();
    ASSERT_TRUE(screen->replyTarget());
    // The reply goes to the older message, so the options belonged to the current row and not to
    // the newest one.
    EXPECT_EQ(screen->replyTarget()->messageId, older.messageId);
}

} // namespace
} // namespace chat_screens

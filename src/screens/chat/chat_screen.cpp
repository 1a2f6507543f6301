/*
 * Lays out the chat page and ties it to the chat service. A change in the service runs
 * onChatChanged, which fetches messages and typing marks once, hands them to the typing line, the
 * model and the deck, and then marks what is unseen. Events of the list come through eventFilter;
 * listEvent tells click, long press and swipe apart and leads to a record, a picture, the options
 * or a reply. The window's width decides whether the deck stands beside the list or opens as a
 * sheet, and m_deckTab carries the chosen tab between the two. Slow service calls run through
 * runAsync.
 */
#include "screens/chat/chat_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/customers/customers_routes.h"
#include "screens/catalogue/catalogue_routes.h"
#include "screens/invoices/invoices_routes.h"
#include "models/party.h"
#include "models/invoice.h"
#include "models/product.h"
#include "providers/app_context.h"
#include "providers/connectivity_notifier.h"
#include "providers/home_services.h"
#include "providers/billing_services.h"
#include "providers/customer_services.h"
#include "providers/inventory_services.h"
#include "screens/chat/chat_bubble_delegate.h"
#include "screens/chat/chat_message_model.h"
#include "screens/chat/chat_deck.h"
#include "screens/chat/chat_forms.h"
#include "screens/chat/chat_sheets.h"
#include "services/billing/invoice_service.h"
#include "services/chat/chat_service.h"
#include "services/customers/customer_service.h"
#include "services/inventory/product_service.h"
#include "services/session/auth_service.h"
#include "utils/clock.h"
#include "utils/terminal_id.h"
#include "widgets/bar_button.h"
#include "widgets/flush_layout.h"
#include "widgets/plain_label.h"
#include "widgets/scroll_page.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

// What a deck shows: the chat's messages and typing marks, where its pictures are fetched from and
// the tab it opens on.
ChatDeck::Input deckInput(const QList<ChatMessage>& messages, const QHash<QString, QString>& typing,
                          std::optional<QString> localIp, const Preferences& preferences, int tab) {
    // Read at each call, so ports changed in the preferences are taken up the next time a deck's
    // input is made.
    const auto options = ChatService::Options::fromPreferences(preferences);
    return {messages, typing, std::move(localIp), options.udpPort, options.imagePort, tab};
}

// Three dots pulsing one after another over a 900 ms period while someone types.
class TypingDots : public QWidget {
public:
    explicit TypingDots(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
        setFixedSize(36, 12);
        // At 60 ms the dots are redrawn about 15 times in one period of 900 ms.
        m_timer->setInterval(60);
        connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    }

protected:
    // The timer runs just while the widget is shown, and each showing starts the pulse from its
    // beginning.
    void showEvent(QShowEvent*) override {
        m_clock.start();
        m_timer->start();
    }
    void hideEvent(QHideEvent*) override { m_timer->stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Start and end of each dot's rise as parts of the period; each begins 0.2 * 900 = 180 ms
        // after the one before. At 450 ms the opacities are about 0.88, 0.65 and 0.42, which reads
        // as a wave.
        const double parts[3][2] = {{0.0, 0.6}, {0.2, 0.8}, {0.4, 1.0}};
        // A clock that was not started has no meaningful elapsed time, so a paint before the first
        // showing draws the pulse at its start.
        const qint64 elapsed = m_clock.isValid() ? m_clock.elapsed() : 0;
        for (int i = 0; i < 3; ++i) {
            QColor c = tone::inkFaint;
            c.setAlphaF(float(chat_forms::dotOpacity(elapsed, parts[i][0], parts[i][1])));
            p.setBrush(c);
            // The circles begin at x = 2, 14 and 26 and are 7 wide, so the last ends at 33, inside
            // the fixed width of 36.
            p.drawEllipse(QRectF(2 + i * 12, 2.5, 7, 7));
        }
    }

private:
    QTimer* m_timer;
    QElapsedTimer m_clock;
};

} // namespace

// The order counts: the app bar, the empty page and the composer are built before refreshLinks and
// onChatChanged, which write into their labels and lists, and m_listStack before buildEmptyView,
// which uses it as a parent.
ChatScreen::ChatScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_chat(context.chat()) {
    setObjectName(QStringLiteral("ChatScreen"));
    if (const auto user = context.auth().currentUser()) m_userId = user->userId;
    QVBoxLayout* layout = flushColumn(this, 0);
    layout->addWidget(buildAppBar());

    QHBoxLayout* body = flushRow(nullptr, 0);
    m_deckHolder = new QWidget(this);
    m_deckHolder->setObjectName(QStringLiteral("deckHolder"));
    m_deckHolder->setFixedWidth(ChatDeck::kPanelWidth);
    flushColumn(m_deckHolder);
    body->addWidget(m_deckHolder);
    m_deckRule = new QFrame(this);
    m_deckRule->setFrameShape(QFrame::VLine);
    m_deckRule->setFixedWidth(1);
    theme::setRole(m_deckRule, Role::rule);
    body->addWidget(m_deckRule);

    QVBoxLayout* column = flushColumn(nullptr, 0);
    m_typing = new QFrame(this);
    m_typing->setObjectName(QStringLiteral("typingIndicator"));
    theme::setRole(m_typing, Role::panel, tone::surface);
    auto* typingRow = new QHBoxLayout(m_typing);
    typingRow->setContentsMargins(24, 4, 24, 4);
    typingRow->addWidget(new TypingDots(m_typing));
    m_typingText = plainLabel(QString(), m_typing, Role::placeholder);
    typingRow->addWidget(m_typingText, 1);
    // The line keeps its height while no one types, so that a typing mark coming or going does not
    // resize the message list and lay out every row of the history again.
    QSizePolicy typingPolicy = m_typing->sizePolicy();
    typingPolicy.setRetainSizeWhenHidden(true);
    m_typing->setSizePolicy(typingPolicy);
    m_typing->hide();
    column->addWidget(m_typing);

    m_listStack = new QStackedWidget(this);
    // The model and this screen's own isOwn get the same user and terminal key, so both agree on
    // which messages are the user's own.
    m_terminalKey = context.terminalId().keyOrUnknown();
    m_model = new ChatMessageModel(m_userId, m_terminalKey, this);
    m_model->setObjectName(QStringLiteral("messages"));
    // The width is handed over as a function and not as a number, because it depends on the
    // window, which can be resized after the delegate is made.
    m_delegate = new ChatBubbleDelegate([this] { return bubbleWidth(); }, this);
    m_list = new QListView(m_listStack);
    m_list->setObjectName(QStringLiteral("messageList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // The keyboard works with the list's current index, which still exists without a selection.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSpacing(2);
    // Without tracking, move events would come just while a button is held, and the hand cursor
    // over pictures and cards would not follow the pointer.
    m_list->setMouseTracking(true);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setAccessibleName(QStringLiteral("Messages"));
    // The messages lie on the page's own ground.
    m_list->viewport()->setAutoFillBackground(false);
    // Two filters are needed: key and focus events go to the list itself, mouse and tooltip events
    // to its viewport.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    // The flag is set before the options open, so that the release that follows is not taken for a
    // click or a swipe.
    connect(m_longPress, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        if (!m_pressed.isEmpty()) showOptions(m_pressed);
    });
    // Only a grown or new history moves the list to its end; a seen mark or a typing mark leaves it.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this] { QTimer::singleShot(0, this, &ChatScreen::scrollToBottom); });
    // After a reset the rows count their revisions from 0 again, so layouts kept for the old rows
    // must go. The scroll waits for the next turn of the event loop, when the view has taken in
    // the new rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_delegate->forget();
        QTimer::singleShot(0, this, &ChatScreen::scrollToBottom);
    });
    m_listStack->addWidget(m_list);
    m_empty = buildEmptyView();
    m_empty->installEventFilter(this);
    m_listStack->addWidget(m_empty);
    column->addWidget(m_listStack, 1);
    column->addWidget(buildComposer());
    body->addLayout(column, 1);
    layout->addLayout(body, 1);

    new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+A")), this, this, &ChatScreen::toggleAttachSheet,
                  Qt::WidgetWithChildrenShortcut);
    // On a wide window the deck is already in view, so the keys move the focus to its current tab;
    // on a narrow one they open the sheet.
    new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")), this, this, [this] {
        if (!m_wide) openDeckSheet();
        else if (m_deckPanel) m_deckPanel->tabButton(m_deckTab)->setFocus();
    }, Qt::WidgetWithChildrenShortcut);

    connect(&m_chat, &ChatClient::changed, this, &ChatScreen::onChatChanged);
    // The header and the empty page say what carries the messages now, and follow it.
    connect(&context.connectivity(), &ConnectivityNotifier::changed, this, &ChatScreen::refreshLinks);
    connect(&context.home().sync(), &HomeSync::changed, this, &ChatScreen::refreshLinks);
    refreshLinks();
    // The chat marks what this user has not seen and raises no notification while this is true.
    m_chat.setChatScreenOpen(true);
    // `changed` tells of later changes alone, so the state at opening is drawn by a direct call.
    // The deck's place then follows from the window's width.
    onChatChanged();
    updateLayoutMode();
    QTimer::singleShot(0, this, &ChatScreen::scrollToBottom);
}

// Takes back what the constructor set; otherwise the chat would go on treating its messages as
// being looked at after the page is gone.
ChatScreen::~ChatScreen() { m_chat.setChatScreenOpen(false); }

QWidget* ChatScreen::buildAppBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("chatAppBar"));
    theme::setRole(bar, Role::floatingBar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    QToolButton* back = barButton(QStringLiteral("backButton"), QStringLiteral("←"), QStringLiteral("Back"), bar, true);
    connect(back, &QToolButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    row->addWidget(back);
    QLabel* icon = plainLabel(QStringLiteral("👥"), bar, Role::iconTile);
    icon->setFixedSize(34, 34);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    QVBoxLayout* titles = flushColumn(nullptr, 0);
    QLabel* title = plainLabel(kTitle, bar, Role::sectionTitle, tone::bannerStart);
    title->setObjectName(QStringLiteral("title"));
    titles->addWidget(title);
    // Starts empty; refreshLinks writes it, as it does the chip on the empty page.
    m_linkSubtitle = plainLabel(QString(), bar, Role::caption, tone::inkFaint);
    m_linkSubtitle->setObjectName(QStringLiteral("linkSubtitle"));
    titles->addWidget(m_linkSubtitle);
    row->addLayout(titles);
    row->addStretch(1);
    // Shown on narrow windows alone; updateLayoutMode hides it while the deck stands beside the
    // list.
    m_deckButton =
        barButton(QStringLiteral("deckButton"), QStringLiteral("🗂"), QStringLiteral("Collaboration Deck"), bar, true);
    connect(m_deckButton, &QToolButton::clicked, this, &ChatScreen::openDeckSheet);
    row->addWidget(m_deckButton);
    QToolButton* share =
        barButton(QStringLiteral("shareButton"), QStringLiteral("📎"), QStringLiteral("Share business record"), bar, true);
    connect(share, &QToolButton::clicked, this, &ChatScreen::toggleAttachSheet);
    row->addWidget(share);
    return bar;
}

// Returns a scroll area around the card, so that the page can still be read in a low window. It
// must be called before refreshLinks, which fills the chip made here.
QWidget* ChatScreen::buildEmptyView() {
    auto* holder = new QWidget;
    auto* outer = new QVBoxLayout(holder);
    outer->addStretch(1);
    auto* card = new QFrame(holder);
    card->setObjectName(QStringLiteral("emptyCard"));
    card->setMaximumWidth(420);
    theme::setRole(card, Role::card);
    auto* c = new QVBoxLayout(card);
    c->setContentsMargins(24, 24, 24, 24);
    QLabel* icon = plainLabel(QStringLiteral("💬"), card, Role::bannerDisc);
    icon->setFixedSize(64, 64);
    icon->setAlignment(Qt::AlignCenter);
    icon->setFont(theme::roleLook(Role::symbol).font(icon->font()));
    c->addWidget(icon, 0, Qt::AlignHCenter);
    for (QLabel* line : {plainLabel(kTitle, card, Role::title, tone::bannerStart),
                         plainLabel(QStringLiteral("Share invoices, products, and messages"), card, Role::muted),
                         plainLabel(QStringLiteral("instantly to your team via Cloud or LAN."), card, Role::muted)}) {
        line->setAlignment(Qt::AlignCenter);
        c->addWidget(line);
    }
    m_linkChip = new QLabel(card);
    m_linkChip->setObjectName(QStringLiteral("linkChip"));
    c->addWidget(m_linkChip, 0, Qt::AlignHCenter);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    QScrollArea* area = scrollPage(holder, m_listStack);
    area->setObjectName(QStringLiteral("emptyChat"));
    return area;
}

QStringList ChatScreen::separatorLabels() const { return m_model->separatorLabels(); }

// Asks the delegate for the layout at the viewport's width less the list's spacing on both sides:
// 600 pixels with a spacing of 2 make 596. The pointer leads to a layout the delegate holds, not
// to a copy, and is null for an unknown id.
const ChatBubbleLayout* ChatScreen::bubbleLayout(const QString& messageId) const {
    const int row = m_model->rowOf(messageId);
    if (row < 0) return nullptr;
    return &m_delegate->layoutOf(m_model->index(row), m_list->viewport()->width() - 2 * m_list->spacing(),
                                 m_list->font());
}

// The rectangle is in viewport coordinates and moves with scrolling, so it has to be asked for
// again at each event.
QRect ChatScreen::bubbleRect(const QString& messageId) const {
    const int row = m_model->rowOf(messageId);
    return row < 0 ? QRect() : m_list->visualRect(m_model->index(row));
}

// A point on a day separator counts as no message, so the callers need not test for separators
// themselves.
QModelIndex ChatScreen::messageIndexAt(const QPoint& at) const {
    const QModelIndex index = m_list->indexAt(at);
    return messageOf(index) ? index : QModelIndex();
}

// The pointer leads into the model's rows and holds until the next setMessages; code that waits
// for a later event keeps the id instead.
const ChatMessage* ChatScreen::messageOf(const QModelIndex& index) const {
    return index.isValid() ? m_model->messageAt(index.row()) : nullptr;
}

// isHidden tells of this widget's own state, so the text can be read even while the page as a
// whole is not on screen.
QString ChatScreen::typingText() const { return m_typing->isHidden() ? QString() : m_typingText->text(); }

ChatDeck* ChatScreen::deckSheet() const { return m_sheetDeck; }

bool ChatScreen::isOwn(const ChatMessage& message) const { return message.isOwnOn(m_userId, m_terminalKey); }

// 72 % of the window, at most 480: a window of 600 gives 432, and from 667 pixels on the cap
// holds.
int ChatScreen::bubbleWidth() const {
    const int width = window() ? window()->width() : this->width();
    return std::min(480, width * 72 / 100);
}

void ChatScreen::refreshLinks() {
    const bool online = m_context.connectivity().current() != ConnectivityKind::None;
    // Both are needed: a network that is up says nothing of the cloud, and the last sync status
    // may date from before the network went.
    const bool cloudUp = online && !m_context.home().sync().status().cloudUnreachable;
    const chat_forms::LinkState state = chat_forms::linkState(cloudUp, m_chat.localIp().has_value());
    m_linkSubtitle->setText(state.subtitle);
    m_linkChip->setText(state.chip);
    // The role is set again with each refresh because the pill's colour changes with the state.
    theme::setRole(m_linkChip, Role::pill, state.allUp ? tone::success : tone::warningDeep);
}

// Messages and typing marks are fetched once, so the typing line, the list and the deck show the
// same moment. The links are refreshed too, since the LAN address they show comes from the chat.
void ChatScreen::onChatChanged() {
    refreshLinks();
    const QList<ChatMessage> messages = m_chat.messages();
    const QHash<QString, QString> typing = m_chat.typingUsers();
    rebuildTyping(typing);
    updateList(messages);
    rebuildDeck(messages, typing);
    markAllSeen();
}

void ChatScreen::rebuildTyping(const QHash<QString, QString>& typing) {
    QStringList names;
    // An empty query matches everyone, so this borrows just the sorting: the names keep their
    // order between updates although the hash has none.
    for (const auto& candidate : chat_forms::mentionCandidates(typing, QString())) names << candidate.second;
    m_typingText->setText(chat_forms::typingLine(names));
    m_typing->setVisible(!names.isEmpty());
}

void ChatScreen::updateList(const QList<ChatMessage>& messages) {
    // The day comes from the context's clock in local time, the same measure the separators use
    // for the messages.
    m_model->setMessages(messages, m_context.clock().now().toLocalTime().date());
    QWidget* shown = messages.isEmpty() ? m_empty : static_cast<QWidget*>(m_list);
    if (m_listStack->currentWidget() == shown) return;
    // Must be read before the page is switched, because hiding the list takes its focus away. The
    // field then receives it, so that typing goes on.
    const bool hadFocus = m_list->hasFocus();
    m_listStack->setCurrentWidget(shown);
    if (hadFocus) m_field->setFocus();
}

// Returns true when the event is used up and must not reach the list. A left press on a message
// opens a gesture by storing a first sample and starting the long press timer, moves add samples,
// and the release decides between swipe, click and nothing.
bool ChatScreen::listEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_field->clearFocus();
        closeAttachSheet();
        const ChatMessage* m = messageOf(messageIndexAt(e->position().toPoint()));
        // The id is kept and not the pointer, as the chat may change between press and release and
        // move or replace the rows. It is empty for a press beside the messages.
        m_pressed = m ? m->messageId : QString();
        if (e->button() == Qt::LeftButton && m) {
            m_samples = {Sample{e->position().toPoint(), qint64(e->timestamp())}};
            m_longPressed = false;
            m_longPress->start();
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint at = e->position().toPoint();
        if (!m_samples.isEmpty()) {
            m_samples.append({at, qint64(e->timestamp())});
            // A small shake of the hand is allowed: 5 pixels across and 3 down are still a press,
            // 5 and 4 make 9 and stop the long press.
            if ((at - m_samples.first().at).manhattanLength() > 8) m_longPress->stop();
        }
        const QModelIndex index = messageIndexAt(at);
        const ChatBubbleLayout* l = index.isValid() ? bubbleLayout(messageOf(index)->messageId) : nullptr;
        const QPoint in = at - m_list->visualRect(index).topLeft();
        // A picture opens only once it has a path, so the hand does not show over a picture that
        // has not arrived. `l` is null away from messages, which keeps `in` from being used there.
        const bool opens = l && ((!l->picturePath.isEmpty() && l->picture.contains(in)) || l->card.contains(in));
        m_list->viewport()->setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_longPress->stop();
        // Taking the samples out ends the gesture whichever way this case returns, so later moves
        // without a button are not recorded.
        const QList<Sample> samples = std::exchange(m_samples, {});
        const QString pressed = m_pressed;
        // After a long press the options are already open, and the release must not start a reply
        // or open a record as well.
        if (e->button() != Qt::LeftButton || samples.isEmpty() || m_longPressed || pressed.isEmpty()) return false;
        // The speed at the end of the drag: from the first point of its last 100 ms, or the last
        // point before them.
        const QPoint end = e->position().toPoint();
        const qint64 at = qint64(e->timestamp());
        Sample from = samples.first();
        // With samples at 0, 390 and 420 ms and a release at 500, the loop stops at 420, the first
        // at or after 400. A drag of 40 pixels from there gives 40 * 1000 / 80 = 500 pixels per
        // second. A slow start thus does not weaken a quick end.
        for (const Sample& s : samples) {
            from = s;
            if (s.ms >= at - 100) break;
        }
        const QPoint d = end - from.at;
        // Looked up anew by id; if the message has gone since the press, the row is -1, messageAt
        // gives null and the release does nothing.
        const int row = m_model->rowOf(pressed);
        const ChatMessage* m = m_model->messageAt(row);
        if (!m) return false;
        // A reply needs a drag to the right that is more across than down and quick enough at its
        // end, so scrolling up or down does not set it off.
        if (d.x() > 0 && std::abs(d.x()) > std::abs(d.y()) && chat_forms::speed(d.x(), at - from.ms) > kReplySpeed) {
            startReply(*m);
            return true;
        }
        // A click: on the picture it opens, on a card its record.
        if ((end - samples.first().at).manhattanLength() > 8 || messageIndexAt(end).row() != row) return false;
        // Tests the same areas as the move case, so what shows the hand cursor is what a click
        // opens.
        const ChatBubbleLayout* l = bubbleLayout(pressed);
        const QPoint in = end - m_list->visualRect(m_model->index(row)).topLeft();
        if (l && !l->picturePath.isEmpty() && l->picture.contains(in)) {
            openImage(l->picturePath);
            return true;
        }
        if (l && l->card.contains(in)) {
            openAttachment(*m);
            return true;
        }
        return false;
    }
    case QEvent::ContextMenu: {
        auto* e = static_cast<QContextMenuEvent*>(event);
        // A menu asked for with the mouse belongs to the message under the pointer, one asked for
        // by other means to the list's current message.
        const QModelIndex index = e->reason() == QContextMenuEvent::Mouse ? messageIndexAt(e->pos())
                                                                           : m_list->currentIndex();
        if (const ChatMessage* m = messageOf(index)) showOptions(m->messageId);
        return true;
    }
    case QEvent::ToolTip: {
        auto* e = static_cast<QHelpEvent*>(event);
        const QModelIndex index = messageIndexAt(e->pos());
        const ChatBubbleLayout* l = index.isValid() ? bubbleLayout(messageOf(index)->messageId) : nullptr;
        const QPoint in = e->pos() - m_list->visualRect(index).topLeft();
        QString tip;
        // The layout carries the tooltips of its lines. The reply's text is tested last and
        // replaces a card line's tip if both areas hold the point.
        if (l) {
            for (const ChatBubbleLayout::Line& line : l->cardLines)
                if (line.rect.contains(in)) tip = line.toolTip;
            if (l->replyContent.rect.contains(in)) tip = l->replyContent.toolTip;
        }
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(e->globalPos(), tip, m_list->viewport());
        // Used up here even without a tip, so that the view does not go on to look for a tooltip
        // of its own.
        return true;
    }
    default:
        return false;
    }
}

// Keeps a list of strings as a fingerprint of what the deck shows: the LAN address first, then id,
// picture path and attachment of each picture or record. Comparing it with m_deckShared leads to
// one of three ways: leave the deck but for its network tab, add rows for new records, or build it
// again.
void ChatScreen::rebuildDeck(const QList<ChatMessage>& messages, const QHash<QString, QString>& typing) {
    // A text message or a seen mark changes nothing the deck shows; a typing mark only its
    // network tab.
    QStringList shared{m_chat.localIp().value_or(QString())};
    QList<ChatMessage> added; // records shared after the ones the deck shows
    for (const ChatMessage& m : messages)
        if (m.type == ChatMessageType::image || chat_forms::isRecord(m.type)) {
            shared << m.messageId + QLatin1Char('|') + m.localImagePath.value_or(QString()) + QLatin1Char('|') +
                          m.attachmentJson.value_or(QString());
            // The message has just been entered, so a longer list means that it lies past the
            // known ones. With an address and two records known, which is 3 entries, the third
            // record makes 4 and is new.
            if (shared.size() > m_deckShared.size()) added << m;
        }
    // A record shared since is one row more; a picture, or anything changed, builds the deck again.
    const bool grown = m_deckPanel && m_wide && shared.size() > m_deckShared.size() &&
                       std::equal(m_deckShared.cbegin(), m_deckShared.cend(), shared.cbegin()) &&
                       std::none_of(added.cbegin(), added.cend(),
                                    [](const ChatMessage& m) { return m.type == ChatMessageType::image; });
    // If the deck does not take the records, m_deckShared stays shorter than `shared`, the next
    // test fails and the deck is built again.
    if (grown && m_deckPanel->addRecords(added)) m_deckShared = shared;
    if (m_deckPanel && m_wide && shared == m_deckShared) {
        // The address and the shared items are equal here, so with equal typing marks there is
        // nothing to draw.
        if (typing == m_deckTyping) return;
        m_deckTyping = typing;
        m_deckPanel->setNetwork(deckInput({}, typing, m_chat.localIp(), m_context.preferences(), m_deckTab));
        return;
    }
    m_deckShared = shared;
    m_deckTyping = typing;
    // The old deck leaves the layout and is hidden at once, so that it does not stand beside the
    // new one until the event loop deletes it.
    if (m_deckPanel) {
        m_deckHolder->layout()->removeWidget(m_deckPanel);
        m_deckPanel->hide();
        m_deckPanel->deleteLater();
    }
    // Null also means "no deck beside the list": updateLayoutMode reads it to see whether a wide
    // window still needs one.
    m_deckPanel = nullptr;
    if (!m_wide) return;
    const ChatDeck::Input input = deckInput(messages, typing, m_chat.localIp(), m_context.preferences(), m_deckTab);
    ChatDeck::Actions actions;
    // Remembered on the screen, so the tab survives a rebuilt deck and carries over to the sheet.
    actions.tabChosen = [this](int tab) { m_deckTab = tab; };
    actions.openRecord = [this](const ChatMessage& m) { openAttachment(m); };
    actions.openImage = [this](const QString& path) { openImage(path); };
    m_deckPanel = new ChatDeck(input, std::move(actions), m_deckHolder);
    m_deckHolder->layout()->addWidget(m_deckPanel);
    // A layout shows a child added to a visible parent only on a later turn of the event loop.
    m_deckPanel->show();
}

// Measures the window and not this widget, as bubbleWidth does. A wide window without a panel
// counts as changed too, so the deck gets built even when the mode itself stayed the same.
void ChatScreen::updateLayoutMode() {
    const int width = window() ? window()->width() : this->width();
    const bool wide = width >= kWideWidth;
    const bool changed = wide != m_wide || (wide && !m_deckPanel);
    m_wide = wide;
    m_deckHolder->setVisible(wide);
    m_deckRule->setVisible(wide);
    m_deckButton->setVisible(!wide);
    if (changed) rebuildDeck(m_chat.messages(), m_chat.typingUsers());
}

void ChatScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayoutMode();
}

// The layout is checked again because the window around the page may be another one than when it
// was built. The focus goes to the field, so that the user can type at once.
void ChatScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateLayoutMode();
    m_field->setFocus();
}

bool ChatScreen::eventFilter(QObject* watched, QEvent* event) {
    // When listEvent returns false the event goes on through the tests below and then to the list,
    // which still needs it for scrolling and the like.
    if (watched == m_list->viewport() && listEvent(event)) return true;
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Menu:
        case Qt::Key_Space:
            if (const ChatMessage* m = messageOf(m_list->currentIndex())) {
                showOptions(m->messageId);
                return true;
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // From message to message, over the day separators.
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            // With a separator at 0, a message at 1, a separator at 2 and a message at 3, Down
            // goes from 1 to 3. Without a current row the index is -1, so Down begins at row 0 and
            // Up finds nothing.
            for (int row = m_list->currentIndex().row() + step; row >= 0 && row < m_model->rowCount(); row += step)
                if (m_model->messageAt(row)) {
                    m_list->setCurrentIndex(m_model->index(row));
                    m_list->scrollTo(m_model->index(row));
                    break;
                }
            // Used up even when there is no further message, so the list does not move its current
            // index by its own rules.
            return true;
        }
        default:
            break;
        }
    }
    if (watched == m_list && event->type() == QEvent::FocusIn && !m_list->currentIndex().isValid()) {
        // The keyboard comes into the list at its newest message.
        for (int row = m_model->rowCount() - 1; row >= 0; --row)
            if (m_model->messageAt(row)) {
                m_list->setCurrentIndex(m_model->index(row));
                break;
            }
    }
    if (event->type() == QEvent::MouseButtonPress && watched == m_empty) {
        m_field->clearFocus();
        closeAttachSheet();
    }
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter takes the marked name while the mention list is open and sends otherwise; with
        // Shift it is left to the field.
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            if (!m_mentions->isHidden() && m_mentions->currentRow() >= 0) {
                QListWidgetItem* item = m_mentions->currentItem();
                insertMention(item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toString());
            } else {
                send();
            }
            return true;
        }
        if (!m_mentions->isHidden() && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            // Stops at both ends and does not wrap round. With no row marked, which is -1, both
            // keys lead to the first one.
            m_mentions->setCurrentRow(std::clamp(m_mentions->currentRow() + step, 0, m_mentions->count() - 1));
            return true;
        }
    }
    // A push button is pressed by Space by default, so Enter on a button of the attach sheet is
    // turned into a click here.
    if (event->type() == QEvent::KeyPress && watched->parent() == m_attachSheet) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto* b = qobject_cast<QPushButton*>(watched)) b->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// One run at a time. A call during a run leaves m_markAgain behind, and the end of that run starts
// another with a fresh list; this stops once nothing is unseen.
void ChatScreen::markAllSeen() {
    if (m_marking) {
        m_markAgain = true;
        return;
    }
    QStringList unseen;
    // Read through a const list: a loop over the returned copy itself would copy every message.
    const QList<ChatMessage> messages = m_chat.messages();
    for (const ChatMessage& m : messages)
        if (!m.seenByUserIds.contains(m_userId) && !isOwn(m)) unseen << m.messageId;
    if (unseen.isEmpty()) return;
    m_marking = true;
    // The worker gets the chat and the ids by value and does not touch the screen, whose members
    // belong to the GUI thread.
    ChatClient* chat = &m_chat;
    // One at a time; a failure ends the run and the next change tries the rest again.
    runAsync(
        this,
        [chat, unseen] {
            for (const QString& id : unseen) chat->markSeen(id);
        },
        [this](AsyncResult<void> result) {
            // Cleared first, also after a failure, or no later change could start a run again.
            m_marking = false;
            if (!result.ok()) return;
            if (m_markAgain) {
                m_markAgain = false;
                markAllSeen();
            }
        });
}

// Does nothing while the empty page is shown. The end value is the bar's maximum at this moment,
// which is why the callers put the call off to a later turn of the event loop.
void ChatScreen::scrollToBottom() {
    if (m_listStack->currentWidget() != m_list) return;
    QScrollBar* bar = m_list->verticalScrollBar();
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    // A new animation is made for each call and deletes itself at its end.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ChatScreen::showFailure(const QString& message) { SnackBar::showError(this, message); }

// Keeps one dialog open at a time by closing the one before, and makes the dialog delete itself on
// closing, so callers must not use it after that.
void ChatScreen::openDialog(QDialog* dialog) {
    if (m_dialog) m_dialog->close();
    m_dialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (QWidget* w = window()) {
        // Centred on the window and resting on its lower edge: in a window of 1000 x 800 at 0, 0 a
        // dialog of 400 x 200 goes to 299, 599. The size is read here, so a caller that wants its
        // own must set it first.
        dialog->move(w->geometry().center().x() - dialog->width() / 2,
                     w->geometry().bottom() - dialog->height());
    }
    // Returns at once and does not wait for an answer, so the callers set the focus right after it
    // and get their results through the buttons.
    dialog->open();
}

// Takes an id and copies the message out of the chat's present list, since the chat may change
// while the sheet is open. Returns null when the message is no longer there.
QDialog* ChatScreen::showOptions(const QString& messageId) {
    std::optional<ChatMessage> message;
    for (const ChatMessage& m : m_chat.messages())
        if (m.messageId == messageId) message = m;
    if (!message) return nullptr;
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("messageOptions"));
    sheet->setWindowTitle(QStringLiteral("Message"));
    auto* layout = new QVBoxLayout(sheet);
    auto* handle = new QFrame(sheet);
    handle->setFixedSize(40, 4);
    theme::setRole(handle, Role::colourBar, tone::lineStrong);
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    auto* reply = new QPushButton(QStringLiteral("↩  Reply"), sheet);
    reply->setObjectName(QStringLiteral("Reply"));
    reply->setAccessibleName(QStringLiteral("Reply"));
    layout->addWidget(reply);
    // Closing puts the deletion off to the event loop, so the captured copy still exists when
    // startReply reads it.
    connect(reply, &QPushButton::clicked, this, [this, sheet, m = *message] {
        sheet->close();
        startReply(m);
    });
    // Other types carry a picture or a record, so copying their text is not offered.
    if (message->type == ChatMessageType::text) {
        auto* copy = new QPushButton(QStringLiteral("📋  Copy Text"), sheet);
        copy->setObjectName(QStringLiteral("Copy Text"));
        copy->setAccessibleName(QStringLiteral("Copy Text"));
        layout->addWidget(copy);
        connect(copy, &QPushButton::clicked, this, [sheet, text = message->content] {
            QApplication::clipboard()->setText(text);
            sheet->close();
        });
    }
    reply->setDefault(true);
    openDialog(sheet);
    reply->setFocus();
    return sheet;
}

// Opens the shared record in three steps: the attachment gives the id, the service that fits the
// type reads the record on a worker, and the router shows it. A message without a readable
// attachment does nothing.
void ChatScreen::openAttachment(const ChatMessage& message) {
    const auto attachment = chat_forms::parseAttachment(message.attachmentJson);
    if (!attachment) return;
    AppRouter* router = AppRouter::of(this);
    // The report can come after the page has been closed; the guarded pointer is null by then and
    // no bar is shown.
    QPointer<ChatScreen> self(this);
    auto report = [self](const QString& text) {
        if (self) SnackBar::show(self, text, SnackBar::Kind::info, SnackBar::kDefaultDurationMs);
    };
    // The record is read by its stored id off the GUI thread and opened on its detail route.
    auto open = [&](const QString& key, auto read, const QString& notFound, const auto& route) {
        // The id must be stored as text; a missing key or a number ends the attempt without a
        // message.
        const auto id = chat_forms::textKey(*attachment, key);
        if (!id) return;
        using Found = decltype(read(*id));
        // The id is copied into the worker, because the attachment it came from is a local of this
        // function and may be gone when the read begins.
        runAsync(this, [read, id = *id] { return read(id); },
                 [this, router, report, notFound, route](AsyncResult<Found> r) {
                     // Three ends: a failed read shows its error, a read that found no record
                     // shows the not-found text, and a found record is pushed. The outer star
                     // opens the result, the inner one the record in it.
                     if (!r.ok()) return showFailure(r.message());
                     if (!*r.value) return report(notFound);
                     if (router) router->push(route, **r.value);
                 });
    };
    switch (message.type) {
    case ChatMessageType::invoice: {
        // The service's address is taken here on the GUI thread, so the worker does not go through
        // the context.
        InvoiceService* invoices = &m_context.billing().invoices();
        return open(QStringLiteral("invoiceId"), [invoices](const QString& id) { return invoices->getInvoice(id); },
                    kInvoiceNotFound, kInvoiceDetailRoute);
    }
    case ChatMessageType::product: {
        ProductService* products = &m_context.inventory().products();
        return open(QStringLiteral("productId"), [products](const QString& id) { return products->getProduct(id); },
                    kProductNotFound, kProductDetailRoute);
    }
    case ChatMessageType::customer: {
        CustomerService* customers = &m_context.customers().customers();
        return open(QStringLiteral("customerId"),
                    [customers](const QString& id) { return customers->getCustomer(id); }, kCustomerNotFound,
                    kCustomerDetailRoute);
    }
    // A record without a detail route here, such as procurement, does nothing on a click.
    default:
        return;
    }
}

void ChatScreen::openImage(const QString& path) {
    if (AppRouter* router = AppRouter::of(this)) {
        auto* viewer = new ChatImageViewer(path);
        router->pushScreen(viewer);
        // Given after the push, so that keys go to the viewer and not to the page beneath.
        viewer->setFocus();
    }
}

// Gives the narrow window the deck that a wide one has at its side. Its content is that of the
// moment of opening: rebuildDeck looks after m_deckPanel alone.
void ChatScreen::openDeckSheet() {
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("deckSheet"));
    sheet->setWindowTitle(QStringLiteral("Collaboration Deck"));
    QVBoxLayout* layout = flushColumn(sheet);
    const ChatDeck::Input input =
        deckInput(m_chat.messages(), m_chat.typingUsers(), m_chat.localIp(), m_context.preferences(), m_deckTab);
    ChatDeck::Actions actions;
    actions.tabChosen = [this](int tab) { m_deckTab = tab; };
    // The sheet closes before the record opens, since it would otherwise stay in front of the new
    // page and hold the input. The same goes for pictures.
    actions.openRecord = [this, sheet](const ChatMessage& m) {
        sheet->close();
        openAttachment(m);
    };
    actions.openImage = [this, sheet](const QString& path) {
        sheet->close();
        openImage(path);
    };
    auto* deck = new ChatDeck(input, std::move(actions), sheet);
    layout->addWidget(deck);
    m_sheetDeck = deck;
    // Full width and eight tenths of the height, so 1000 x 700 gives 1000 x 560. It must come
    // before openDialog, which places the sheet by its size.
    if (QWidget* w = window()) sheet->resize(w->width(), w->height() * 8 / 10);
    openDialog(sheet);
    // Starts the keyboard on the tab last chosen, whether that was in the panel or in an earlier
    // sheet.
    deck->tabButton(m_deckTab)->setFocus();
}

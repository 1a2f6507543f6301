/*
 * Shows one ticket's conversation and sends replies to it. The ticket passed in fills the title
 * and status until load() brings the full detail; from then on shownTicket() answers from
 * m_detail. When the pane settles, rebuild() redraws the bar and the thread. A reply goes through
 * sendReply(), which on success reloads silently and leaves m_sending set until that reload
 * settles. The dynamic property "followEnd" decides whether a growing thread is kept scrolled to
 * its end.
 */
#include "screens/support/support_ticket_detail_screen.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "providers/app_context.h"
#include "screens/support/support_texts.h"
#include "services/session/auth_service.h"
#include "services/support/support_service.h"
#include "widgets/busy_spinner.h"
#include "widgets/elided_label.h"
#include "widgets/card_list_pages.h"
#include "widgets/page_bar.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// Builds one message: sender, text, time. The shop's own messages are headed "You"; others carry
// the sender's name, or "Support" when there is none. The text can be selected with the mouse for
// copying.
QFrame* messageBubble(const TicketMessage& m, QWidget* parent) {
    const bool shop = m.isFromShop();
    auto* bubble = new QFrame(parent);
    bubble->setObjectName(QStringLiteral("messageBubble"));
    bubble->setProperty("fromShop", shop);
    theme::setRole(bubble, shop ? Role::bubbleSent : Role::bubbleReceived);
    auto* column = new QVBoxLayout(bubble);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(3);
    const QString label = shop ? QStringLiteral("You") : m.senderName.value_or(QStringLiteral("Support"));
    column->addWidget(support_texts::label(label, bubble, "bubbleLabel", Role::captionStrong));
    QLabel* text = support_texts::label(m.message, bubble, "bubbleText");
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    column->addWidget(support_texts::label(support_texts::messageTime(m.createdAt), bubble, "bubbleTime", Role::note),
                      0, shop ? Qt::AlignRight : Qt::AlignLeft);
    return bubble;
}

// The icon is aligned to the top so that it stays beside the first line of a wrapped note. The
// parent may be null, as in rebuildThread(), which hands the banner on as a card.
QFrame* noteBanner(const QString& note, QWidget* parent) {
    auto* banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("adminNoteBanner"));
    theme::setRole(banner, Role::noticeBox);
    auto* row = new QHBoxLayout(banner);
    row->addWidget(support_texts::label(QStringLiteral("📝"), banner, "noteIcon"), 0, Qt::AlignTop);
    QLabel* text = support_texts::label(note, banner, "adminNote");
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return banner;
}

} // namespace

SupportTicketDetailScreen::SupportTicketDetailScreen(AppContext& context, SupportTicket ticket, QWidget* parent)
    : QWidget(parent), m_context(context), m_passed(std::move(ticket)) {
    setObjectName(QStringLiteral("SupportTicketDetailScreen"));
    auto* outer = new QVBoxLayout(this);

    // Reads m_passed, since the ticket argument has already been moved from.
    m_title = new ElidedLabel(m_passed.subject, this);
    m_title->setObjectName(QStringLiteral("title"));
    theme::setRole(m_title, Role::title);
    m_titleBar = pageBar(this, m_title);
    outer->addLayout(m_titleBar);

    // The thread's rows are the list's cards: the messages, then the support team's note.
    m_pages = CardListPages::make(this, tone::accent, true);
    // The content page has to be a scroll area: the pointer is used from here on without a check.
    m_scroll = qobject_cast<QScrollArea*>(m_pages.stack->content());
    m_scroll->setObjectName(QStringLiteral("thread"));
    support_texts::headFailure(m_pages.stack, QStringLiteral("Failed to load thread"));
    connect(m_pages.stack, &LoadingPane::retryRequested, this, [this] { load(); });
    // The order matters: the thread is rebuilt first, then the reply bar is freed, and only then
    // do the signals go out, so a listener finds the screen up to date.
    connect(m_pages.stack, &LoadingPane::settled, this, [this] {
        rebuild();
        // A reply waits for its silent reload before the bar is free again.
        if (m_sending) {
            setSending(false);
            Q_EMIT replySettled(true);
        }
        Q_EMIT settled();
    });
    outer->addWidget(m_pages.stack, 1);
    // A thread that grows after it was laid out still ends in view, until the user scrolls.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (property("followEnd").toBool()) m_scroll->verticalScrollBar()->setValue(max);
    });
    // Qt emits actionTriggered for the user's scrolling but not for setValue(), so the jumps and
    // the slide made by this screen do not switch followEnd off.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int) { setProperty("followEnd", false); });

    m_replyBar = new QWidget(this);
    m_replyBar->setObjectName(QStringLiteral("replyBar"));
    auto* bar = new QHBoxLayout(m_replyBar);
    bar->setContentsMargins(0, 4, 0, 0);
    m_reply = new QPlainTextEdit(m_replyBar);
    m_reply->setObjectName(QStringLiteral("reply"));
    m_reply->setPlaceholderText(QStringLiteral("Write a reply..."));
    m_reply->setTabChangesFocus(true);
    // One to four lines high, growing with what is typed.
    const auto fitHeight = [this] {
        const int line = m_reply->fontMetrics().lineSpacing();
        // A plain text edit's document gives its height in lines, not pixels, wrapped lines
        // included. Six lines are clamped to 4; with a line spacing of 16 and a margin of 4 the
        // field becomes 4 * 16 + 8 + 6 = 78 high.
        const int lines = std::clamp(int(m_reply->document()->size().height()), 1, 4);
        m_reply->setFixedHeight(lines * line + 2 * int(m_reply->document()->documentMargin()) + 6);
    };
    connect(m_reply->document(), &QTextDocument::contentsChanged, this, fitHeight);
    fitHeight();
    bar->addWidget(m_reply, 1);
    m_send = new QPushButton(QStringLiteral("➤"), m_replyBar);
    m_send->setObjectName(QStringLiteral("send"));
    m_send->setToolTip(QStringLiteral("Send (Ctrl+Enter)"));
    theme::setRole(m_send, Role::roundAction);
    connect(m_send, &QPushButton::clicked, this, &SupportTicketDetailScreen::sendReply);
    bar->addWidget(m_send, 0, Qt::AlignBottom);
    m_spinner = new BusySpinner(tone::accent, 20, m_replyBar);
    m_spinner->hide();
    bar->addWidget(m_spinner, 0, Qt::AlignBottom);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // Bound to the reply field alone, so Ctrl+Enter sends only while the focus is there.
        new QShortcut(keys, m_reply, this, &SupportTicketDetailScreen::sendReply, Qt::WidgetShortcut);
    }
    outer->addWidget(m_replyBar);

    // Run before load() so that the passed ticket's subject and status are visible while the
    // thread is being read.
    rebuild();
    load();
}

// The reference points into m_detail or m_passed; a later load replaces the detail, so do not keep
// it across one.
const SupportTicket& SupportTicketDetailScreen::shownTicket() const {
    return m_detail ? m_detail->ticket : m_passed;
}

// A silent load uses the pane's reload() instead of load(), as after a reply. The reader holds the
// service's pointer and a copy of the id, while the second function stores the detail in the
// screen before the settled handler rebuilds from it.
void SupportTicketDetailScreen::load(bool silent) {
    SupportService* support = &m_context.support();
    ++m_loads;
    const auto read = [support, id = m_passed.ticketId] { return support->getTicketDetail(id); };
    const auto keep = [this](TicketDetail detail) {
        m_detail = std::move(detail);
        return true;
    };
    silent ? m_pages.stack->reload(read, keep) : m_pages.stack->load(read, keep);
}

void SupportTicketDetailScreen::rebuild() {
    const SupportTicket& t = shownTicket();
    m_title->setFullText(t.subject);
    // The chip gets its text and colour when it is made, so a changed status needs a new one;
    // deleting the old chip also takes it out of the title bar.
    delete m_status;
    m_status = support_texts::statusChip(t.status, this, true);
    m_titleBar->addWidget(m_status);
    // A closed ticket takes no replies, so its whole reply bar goes.
    m_replyBar->setVisible(t.status != TicketStatus::closed);
    if (m_pages.stack->state() == LoadingPane::State::content) rebuildThread();
}

// m_bubbles points into the cards' rows, so both are emptied together; otherwise resizeEvent()
// could reach bubbles of the previous thread.
void SupportTicketDetailScreen::rebuildThread() {
    m_pages.clearCards();
    m_bubbles.clear();
    if (m_detail) {
        for (const TicketMessage& m : m_detail->messages) {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            QFrame* bubble = messageBubble(m, row);
            bubble->setMaximumWidth(bubbleWidth());
            // A stretch in front pushes the shop's bubble to the right; one behind keeps the
            // others on the left.
            if (m.isFromShop()) line->addStretch(1);
            line->addWidget(bubble);
            if (!m.isFromShop()) line->addStretch(1);
            m_bubbles.push_back(bubble);
            m_pages.addCard(row);
        }
    }
    if (const auto& note = shownTicket().adminNote) m_pages.addCard(noteBanner(*note, nullptr));
    // Set on each rebuild, so a new thread follows its end again even if the user had scrolled in
    // the previous one.
    setProperty("followEnd", true);
    // Deferred to the event loop, because the new rows have not been laid out yet and the scroll
    // bar's maximum would still be the old one.
    QTimer::singleShot(0, this, &SupportTicketDetailScreen::scrollToEnd);
}

// 78 percent of the screen's width, cut to whole pixels but at least 120: a width of 500 gives
// 390, one of 100 gives 120 rather than 78.
int SupportTicketDetailScreen::bubbleWidth() const { return std::max(120, int(width() * 0.78)); }

void SupportTicketDetailScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* bubble : m_bubbles) bubble->setMaximumWidth(bubbleWidth());
}

// Slides from the present position to the maximum known at the start. Each slide deletes itself
// when it stops.
void SupportTicketDetailScreen::scrollToEnd() {
    QScrollBar* bar = m_scroll->verticalScrollBar();
    auto* slide = new QPropertyAnimation(bar, "value", this);
    slide->setDuration(300);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(bar->value());
    slide->setEndValue(bar->maximum());
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// The send button and the spinner take turns in the same place.
void SupportTicketDetailScreen::setSending(bool sending) {
    m_sending = sending;
    m_send->setVisible(!sending);
    m_spinner->setVisible(sending);
}

// Ctrl+Enter still arrives while the button is hidden, so the flag is what keeps a reply from
// being sent twice.
void SupportTicketDetailScreen::sendReply() {
    if (m_sending) return;
    const QString text = m_reply->toPlainText().trimmed();
    if (text.isEmpty()) return;
    const SupportTicket& t = shownTicket();
    // The bar is hidden for a closed ticket, but a call that comes anyway is answered with a
    // message and the text stays in the field.
    if (t.status == TicketStatus::closed) {
        SnackBar::show(this, QStringLiteral("This ticket is closed."));
        return;
    }
    std::optional<QString> name;
    if (const auto user = m_context.auth().currentUser()) name = user->fullName;
    setSending(true);
    SupportService* support = &m_context.support();
    // The id, text and name are copied into the work, so it does not depend on the reference t,
    // whose detail may be replaced meanwhile.
    runAsync(this, [support, id = t.ticketId, text, name] { support->replyToTicket(id, text, name); },
             [this](AsyncResult<void> result) {
                 if (result.ok()) {
                     // Cleared only once the service call has succeeded. The bar stays busy here;
                     // the settled handler in the constructor frees it after the reload and emits
                     // replySettled(true).
                     m_reply->clear();
                     load(true);
                     return;
                 }
                 // What was typed stays, to be sent again.
                 SnackBar::showError(this, QStringLiteral("Failed to send: ") + result.message());
                 // No reload follows a failure, so the bar is freed here and replySettled(false)
                 // is emitted directly.
                 setSending(false);
                 Q_EMIT replySettled(false);
             });
}

// The names are picked by the index of the pane's current page, so their order must match the
// order of its pages.
QString SupportTicketDetailScreen::threadState() const {
    static const char* const states[] = {"loading", "thread", "empty", "error"};
    return QString::fromLatin1(states[m_pages.stack->currentIndex()]);
}

QString SupportTicketDetailScreen::failureText() const { return m_pages.stack->failureText(); }

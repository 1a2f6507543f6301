/*
 * Fills a page with ticket rows and keeps it in step with the cloud. The constructor builds the
 * fixed parts and ends by starting the first load; load() hands the fetch to the loading pane,
 * whose answer is stored in m_tickets and turned into rows by rebuild(). A row carries only its
 * index into m_tickets, so rows and vector have to be replaced together. Opening a thread or the
 * form goes through the router, and the callback given along with the pushed screen leads back to
 * load().
 */
#include "screens/support/support_tickets_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <any>
#include <functional>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "screens/support/new_ticket_screen.h"
#include "screens/support/support_texts.h"
#include "screens/support/support_ticket_detail_screen.h"
#include "services/support/support_service.h"
#include "utils/clock.h"
#include "widgets/elided_label.h"
#include "widgets/page_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// A ticket's row: opens on a left click, and on Return or Space while it has the focus.
class TicketTile : public QFrame {
public:
    // `open` must be callable: both handlers call it without a check, and an empty std::function
    // throws when called.
    TicketTile(std::function<void()> open, QWidget* parent) : QFrame(parent), m_open(std::move(open)) {
        setObjectName(QStringLiteral("ticketTile"));
        // A plain QFrame takes no focus, so without this keyPressEvent() would not be reached.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        theme::setRole(this, Role::focusRow);
    }

protected:
    // Acts on the release, and only inside the tile, so a press can still be taken back by
    // dragging off the row. The base handler runs after m_open(), so the callback must not delete
    // the tile on the spot.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_open();
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            // Returning without the base handler leaves the key accepted, so it does not travel on
            // to a parent widget as well.
            m_open();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_open;
};

} // namespace

SupportTicketsScreen::SupportTicketsScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("SupportTicketsScreen"));
    auto* outer = new QVBoxLayout(this);

    QHBoxLayout* bar = pageBar(this, pageTitle(QStringLiteral("Support Tickets"), this));
    auto* refresh = new QPushButton(QStringLiteral("↻"), this);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    connect(refresh, &QPushButton::clicked, this, &SupportTicketsScreen::load);
    bar->addWidget(refresh);
    outer->addLayout(bar);
    // The shortcut answers only while the focus is in this screen or a child of it. Qt's default,
    // the whole window, would also let it fire from other screens in the same window.
    new QShortcut(QKeySequence(Qt::Key_F5), this, this, &SupportTicketsScreen::load, Qt::WidgetWithChildrenShortcut);

    m_pages = CardListPages::make(this, tone::accent, true);
    const CardListPages& pages = m_pages;
    // The rows touch each other; the dividers from rebuild() are what separates them.
    pages.cards->setSpacing(0);
    theme::setRole(pages.emptyLine(QStringLiteral("🎧"), "emptyIcon"), Role::symbol);
    theme::setRole(pages.emptyLine(QStringLiteral("No support tickets yet"), "emptyText"), Role::sectionTitle);
    pages.emptyLine(QStringLiteral("Tap + New Ticket to contact support"));
    pages.emptyColumn->addStretch(1);
    // The failure's own words under the screen's heading for it.
    support_texts::headFailure(pages.stack, QStringLiteral("Failed to load tickets"));
    connect(pages.retry, &QPushButton::clicked, this, &SupportTicketsScreen::load);
    connect(pages.stack, &LoadingPane::settled, this, &SupportTicketsScreen::settled);
    outer->addWidget(pages.stack, 1);

    auto* newTicket = new QPushButton(QStringLiteral("+ New Ticket"), this);
    newTicket->setObjectName(QStringLiteral("newTicket"));
    theme::setRole(newTicket, Role::pillAction, tone::accent);
    newTicket->setToolTip(QStringLiteral("New Ticket (Ctrl+N)"));
    connect(newTicket, &QPushButton::clicked, this, &SupportTicketsScreen::openNewTicket);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this, this, &SupportTicketsScreen::openNewTicket,
                  Qt::WidgetWithChildrenShortcut);
    outer->addWidget(newTicket, 0, Qt::AlignRight);
    // Comes last because load() uses m_pages at once, and the settled connection should be in
    // place before an outcome can arrive.
    load();
}

// The words are the page names CardListPages gives, so renaming a page there changes what callers
// compare against here.
QString SupportTicketsScreen::bodyState() const { return m_pages.pageName(); }

QString SupportTicketsScreen::failureText() const { return m_pages.stack->failureText(); }

void SupportTicketsScreen::load() {
    // The fetch captures the service alone and not the screen, so it touches no widget state
    // wherever it runs. The service has to outlive the load.
    SupportService* support = &m_context.support();
    // rebuild() only appends, so the old rows must go first or a refresh would list tickets twice.
    // m_tickets itself keeps the previous list until an answer comes.
    m_pages.clearCards();
    // A later load owns the screen; an earlier one's answer is stale.
    m_pages.stack->load([support] { return support->getTickets(); },
                        [this](std::vector<SupportTicket> tickets) {
                            // Stored before rebuild(), which reads m_tickets. The returned bool
                            // tells the pane whether there is anything to list; an empty answer
                            // gives false.
                            m_tickets = std::move(tickets);
                            rebuild();
                            return !m_tickets.empty();
                        });
}

// Puts a divider before each row but the first: three tickets give five cards, with ticket i at
// card position 2 * i. Card positions are therefore not ticket indices.
void SupportTicketsScreen::rebuild() {
    for (int i = 0; i < int(m_tickets.size()); ++i) {
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            theme::setRole(divider, Role::rule);
            m_pages.addCard(divider);
        }
        m_pages.addCard(buildRow(i));
    }
}

// `index` must be in range, as it is not checked here. The tile captures the index, not the
// ticket, and openTicket() looks the ticket up when the row is opened.
QWidget* SupportTicketsScreen::buildRow(int index) {
    const SupportTicket& t = m_tickets[std::size_t(index)];
    auto* tile = new TicketTile([this, index] { openTicket(index); }, nullptr);
    auto* row = new QHBoxLayout(tile);
    auto* column = new QVBoxLayout;
    auto* first = new QHBoxLayout;
    auto* subject = new ElidedLabel(t.subject, tile);
    subject->setObjectName(QStringLiteral("subject"));
    theme::setRole(subject, Role::strong);
    first->addWidget(subject, 1);
    first->addWidget(support_texts::statusChip(t.status, tile));
    column->addLayout(first);
    auto* second = new QHBoxLayout;
    second->addWidget(support_texts::priorityDot(t.priority, tile), 0, Qt::AlignVCenter);
    second->addWidget(support_texts::label(support_texts::priorityLabel(t.priority), tile, "priority", Role::caption));
    second->addStretch(1);
    // The age is worked out once, when the row is built, and moves on only with the next load().
    second->addWidget(
        support_texts::label(support_texts::age(t.updatedAt, m_context.clock().now()), tile, "age", Role::note));
    column->addLayout(second);
    row->addLayout(column, 1);
    auto* chevron = new QLabel(QStringLiteral("›"), tile);
    theme::setRole(chevron, Role::mark, tone::inkFaint);
    row->addWidget(chevron);
    return tile;
}

void SupportTicketsScreen::openTicket(int index) {
    // With three tickets, 0 to 2 pass, while -1 and 3 are ignored without a message.
    if (index < 0 || index >= int(m_tickets.size())) return;
    AppRouter* router = AppRouter::of(this);
    // Checked before the detail screen is created, so none is left without an owner. That screen
    // takes its ticket by value, so replacing m_tickets later does not disturb it.
    if (!router) return;
    // Whatever happened in the thread (a reply, a status the cloud changed), the list is read again.
    router->pushScreen(new SupportTicketDetailScreen(m_context, m_tickets[std::size_t(index)]),
                       [self = QPointer<SupportTicketsScreen>(this)] {
                           // This screen may be gone by the time the thread closes; the QPointer
                           // is null then and nothing is loaded.
                           if (self) self->load();
                       });
}

void SupportTicketsScreen::openNewTicket() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    router->pushScreen(new NewTicketScreen(m_context),
                       [self = QPointer<SupportTicketsScreen>(this)](std::optional<bool> created) {
                           // Reloads only for a result that is present and true. A form closed
                           // without a result, or with false, leaves the list as it is.
                           if (self && created && *created) self->load();
                       });
}

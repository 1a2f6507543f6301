#include "screens/support/support_tickets_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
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
#include "widgets/back_button.h"
#include "widgets/card_list_pages.h"
#include "widgets/elided_label.h"
#include "widgets/run_async.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

QLabel* named(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A ticket's row: opens on a left click, and on Return or Space while it has the focus.
class TicketTile : public QFrame {
public:
    TicketTile(std::function<void()> open, QWidget* parent) : QFrame(parent), m_open(std::move(open)) {
        setObjectName(QStringLiteral("ticketTile"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        theme::setRole(this, Role::focusRow);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_open();
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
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

    auto* bar = new QHBoxLayout;
    bar->addWidget(backButton(this));
    auto* title = named(new QLabel(QStringLiteral("Support Tickets"), this), "title");
    theme::setRole(title, Role::title);
    bar->addWidget(title, 1);
    m_refresh = new QPushButton(QStringLiteral("↻"), this);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    connect(m_refresh, &QPushButton::clicked, this, &SupportTicketsScreen::load);
    bar->addWidget(m_refresh);
    outer->addLayout(bar);
    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, &SupportTicketsScreen::load);

    const CardListPages pages = CardListPages::make(this, tone::accent, true);
    m_body = pages.stack;
    m_rows = pages.cards;
    m_rows->setSpacing(0);
    QWidget* empty = pages.emptyColumn->parentWidget();
    auto* icon = named(new QLabel(QStringLiteral("🎧"), empty), "emptyIcon");
    theme::setRole(icon, Role::symbol);
    pages.emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
    auto* emptyTitle = named(new QLabel(QStringLiteral("No support tickets yet"), empty), "emptyText");
    theme::setRole(emptyTitle, Role::sectionTitle);
    pages.emptyColumn->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    pages.emptyColumn->addWidget(new QLabel(QStringLiteral("Tap + New Ticket to contact support"), empty), 0,
                                 Qt::AlignHCenter);
    pages.emptyColumn->addStretch(1);
    // The failure's own words under the screen's heading for it.
    m_error = pages.error;
    m_error->setObjectName(QStringLiteral("errorText"));
    if (auto* failedColumn = qobject_cast<QVBoxLayout*>(m_error->parentWidget()->layout())) {
        auto* heading = named(new QLabel(QStringLiteral("Failed to load tickets"), m_error->parentWidget()), "errorTitle");
        theme::setRole(heading, Role::sectionTitle);
        failedColumn->insertWidget(failedColumn->indexOf(m_error), heading, 0, Qt::AlignHCenter);
    }
    connect(pages.retry, &QPushButton::clicked, this, &SupportTicketsScreen::load);
    outer->addWidget(m_body, 1);

    m_newTicket = new QPushButton(QStringLiteral("+ New Ticket"), this);
    m_newTicket->setObjectName(QStringLiteral("newTicket"));
    theme::setRole(m_newTicket, Role::pillAction, tone::accent);
    m_newTicket->setToolTip(QStringLiteral("New Ticket (Ctrl+N)"));
    connect(m_newTicket, &QPushButton::clicked, this, &SupportTicketsScreen::openNewTicket);
    auto* newKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    newKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newKey, &QShortcut::activated, this, &SupportTicketsScreen::openNewTicket);
    outer->addWidget(m_newTicket, 0, Qt::AlignRight);
    load();
}

QString SupportTicketsScreen::bodyState() const {
    static const char* const states[] = {"loading", "list", "empty", "error"};
    return QString::fromLatin1(states[m_body->currentIndex()]);
}

QString SupportTicketsScreen::failureText() const { return m_error->text(); }

void SupportTicketsScreen::load() {
    m_loading = true;
    m_failure.clear();
    m_body->setCurrentIndex(CardListPages::loading);
    SupportService* support = &m_context.support();
    const int generation = ++m_generation;
    runAsync(this, [support] { return support->getTickets(); },
             [this, generation](AsyncResult<std::vector<SupportTicket>> result) {
                 // A later load owns the screen; this answer is stale.
                 if (generation != m_generation) return;
                 m_loading = false;
                 if (result.ok())
                     m_tickets = std::move(*result.value);
                 else
                     m_failure = result.message();
                 rebuild();
                 Q_EMIT settled();
             });
}

void SupportTicketsScreen::rebuild() {
    for (QWidget* w : m_rowWidgets) delete w;
    m_rowWidgets.clear();
    if (!m_failure.isEmpty()) {
        m_error->setText(m_failure);
        m_body->setCurrentIndex(CardListPages::failed);
        return;
    }
    m_error->clear();
    if (m_tickets.empty()) {
        m_body->setCurrentIndex(CardListPages::empty);
        return;
    }
    QWidget* host = m_rows->parentWidget();
    for (int i = 0; i < int(m_tickets.size()); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(host);
            divider->setFrameShape(QFrame::HLine);
            theme::setRole(divider, Role::rule);
            m_rows->insertWidget(m_rows->count() - 1, divider);
            m_rowWidgets.push_back(divider);
        }
        QWidget* row = buildRow(i, host);
        m_rows->insertWidget(m_rows->count() - 1, row);
        m_rowWidgets.push_back(row);
    }
    m_body->setCurrentIndex(CardListPages::list);
}

QWidget* SupportTicketsScreen::buildRow(int index, QWidget* host) {
    const SupportTicket& t = m_tickets[std::size_t(index)];
    auto* tile = new TicketTile([this, index] { openTicket(index); }, host);
    tile->setProperty("ticketIndex", index);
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
    auto* priority = named(new QLabel(support_texts::priorityLabel(t.priority), tile), "priority");
    theme::setRole(priority, Role::caption);
    second->addWidget(priority);
    second->addStretch(1);
    auto* age = named(new QLabel(support_texts::age(t.updatedAt, m_context.clock().now()), tile), "age");
    theme::setRole(age, Role::note);
    second->addWidget(age);
    column->addLayout(second);
    row->addLayout(column, 1);
    auto* chevron = new QLabel(QStringLiteral("›"), tile);
    theme::setRole(chevron, Role::mark, tone::inkFaint);
    row->addWidget(chevron);
    return tile;
}

QString SupportTicketsScreen::rowText(int index, const QString& part) const {
    for (QWidget* w : m_rowWidgets) {
        if (w->property("ticketIndex").toInt() != index || !w->property("ticketIndex").isValid()) continue;
        if (part == QLatin1String("subject"))
            if (const auto* l = w->findChild<ElidedLabel*>(QStringLiteral("subject"))) return l->fullText();
        if (part == QLatin1String("status"))
            if (const auto* l = w->findChild<QLabel*>(QStringLiteral("statusChip"))) return l->text();
        if (const auto* l = w->findChild<QLabel*>(part)) return l->text();
        return {};
    }
    return {};
}

void SupportTicketsScreen::openTicket(int index) {
    if (index < 0 || index >= int(m_tickets.size())) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // Whatever happened in the thread (a reply, a status the cloud changed), the list is read again.
    router->pushScreen(new SupportTicketDetailScreen(m_context, m_tickets[std::size_t(index)]),
                       [self = QPointer<SupportTicketsScreen>(this)](const std::any&) {
                           if (self) self->load();
                       });
}

void SupportTicketsScreen::openNewTicket() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    router->pushScreen(new NewTicketScreen(m_context),
                       [self = QPointer<SupportTicketsScreen>(this)](const std::any& result) {
                           const bool* created = std::any_cast<bool>(&result);
                           if (self && created && *created) self->load();
                       });
}

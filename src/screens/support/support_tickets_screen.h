#pragma once

#include <QWidget>
#include <vector>

#include "models/support_ticket.h"
#include "widgets/card_list_pages.h"

class AppContext;

// The shop's support tickets, as the cloud has them now: each row its subject, status, priority
// and the age of its last update. A row opens the ticket's thread and "New Ticket" the form; the
// list is read again after every thread and after a ticket was raised.
class SupportTicketsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SupportTicketsScreen(AppContext& context, QWidget* parent = nullptr);

    void load();
    void openTicket(int index);
    void openNewTicket();

    bool isLoading() const { return m_pages.stack->state() == LoadingPane::State::busy; }
    const std::vector<SupportTicket>& tickets() const { return m_tickets; }
    // "loading", "list", "empty" or "error".
    QString bodyState() const;
    QString failureText() const;
    // How many loads have been started.
    int loadCount() const { return m_pages.stack->generation(); }

Q_SIGNALS:
    // A load finished (either way) and the body shows its outcome.
    void settled();

private:
    void rebuild();
    QWidget* buildRow(int index);

    AppContext& m_context;
    std::vector<SupportTicket> m_tickets;

    // The rows, a rule between each two.
    CardListPages m_pages;
};

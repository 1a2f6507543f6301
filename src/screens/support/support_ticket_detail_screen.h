#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "models/support_ticket.h"
#include "widgets/card_list_pages.h"

class AppContext;
class BusySpinner;
class ElidedLabel;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

// One ticket's thread: the shop's messages at the right ("You"), the support side's at the left,
// the support team's note last, and a reply bar while the ticket is not closed. After a reply the
// thread is read again silently, the old one shown until the new one arrives.
class SupportTicketDetailScreen : public QWidget {
    Q_OBJECT
public:
    SupportTicketDetailScreen(AppContext& context, SupportTicket ticket, QWidget* parent = nullptr);

    // `silent` keeps the thread in view (no spinner) while it is read again.
    void load(bool silent = false);
    void sendReply();

    // The loaded ticket, or the one the list passed in while none is loaded.
    const SupportTicket& shownTicket() const;
    const std::optional<TicketDetail>& detail() const { return m_detail; }
    bool isLoading() const { return m_pages.stack->state() == LoadingPane::State::busy; }
    bool isSending() const { return m_sending; }
    // "loading", "thread" or "error".
    QString threadState() const;
    QString failureText() const;
    int loadCount() const { return m_loads; }

Q_SIGNALS:
    // A load finished (either way) and the screen shows its outcome.
    void settled();
    // A reply was sent or failed, and the bar is ready again.
    void replySettled(bool sent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void rebuildThread();
    void setSending(bool sending);
    void scrollToEnd();
    int bubbleWidth() const;

    AppContext& m_context;
    SupportTicket m_passed;
    std::optional<TicketDetail> m_detail;
    bool m_sending = false;
    int m_loads = 0;

    ElidedLabel* m_title = nullptr;
    QHBoxLayout* m_titleBar = nullptr;
    QLabel* m_status = nullptr;
    CardListPages m_pages;
    QScrollArea* m_scroll = nullptr;
    std::vector<QWidget*> m_bubbles;
    QWidget* m_replyBar = nullptr;
    QPlainTextEdit* m_reply = nullptr;
    QPushButton* m_send = nullptr;
    BusySpinner* m_spinner = nullptr;
};

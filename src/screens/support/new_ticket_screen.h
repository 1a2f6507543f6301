#pragma once

#include <QWidget>
#include <vector>

#include "config/app_router.h"
#include "models/support_ticket.h"

class AppContext;
class BusyButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The form that raises a ticket: subject (at most 120 characters), description and priority,
// checked only when submitted. It closes with true once the cloud has the ticket, and without a
// result when the user leaves it; a failed submission keeps what was typed.
class NewTicketScreen : public QWidget, public ClosesWith<bool> {
    Q_OBJECT
public:
    static constexpr int kSubjectLimit = 120;

    explicit NewTicketScreen(AppContext& context, QWidget* parent = nullptr);

    void submit();
    void choosePriority(TicketPriority priority);

    TicketPriority priority() const { return m_priority; }
    bool isSubmitting() const { return m_submitting; }
    QPushButton* priorityTile(TicketPriority priority) const;

private:
    void setSubmitting(bool submitting);
    void styleTiles();

    AppContext& m_context;
    TicketPriority m_priority = TicketPriority::medium;
    bool m_submitting = false;

    QLineEdit* m_subject = nullptr;
    QLabel* m_subjectCounter = nullptr;
    QLabel* m_subjectMessage = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLabel* m_descriptionMessage = nullptr;
    std::vector<QPushButton*> m_tiles;
    BusyButton* m_submit = nullptr;
};

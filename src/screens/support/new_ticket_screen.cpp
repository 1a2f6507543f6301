/*
 * Builds the ticket form and sends it through the support service. The constructor lays out the
 * fields and connects the button and the shortcuts to submit(). The chosen priority lives in
 * m_priority, and styleTiles() redraws the tiles from it after each choice. submit() checks both
 * texts, marks the form busy and starts the work; its result either closes the screen with true or
 * frees the form for another try.
 */
#include "screens/support/new_ticket_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <any>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "screens/support/support_texts.h"
#include "services/session/auth_service.h"
#include "services/support/support_service.h"
#include "widgets/busy_button.h"
#include "widgets/page_bar.h"
#include "widgets/plain_label.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// The line under a field that says what is wrong with it, hidden while there is nothing.
QLabel* messageLabel(QWidget* parent, const char* name) {
    QLabel* l = support_texts::label(QString(), parent, name, Role::errorText);
    l->hide();
    return l;
}

// An empty text hides the label, so the same call both raises and clears a message.
void showMessage(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

namespace {
constexpr int kFormWidth = 680;
} // namespace

NewTicketScreen::NewTicketScreen(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("NewTicketScreen"));
    auto* outer = new QVBoxLayout(this);

    outer->addLayout(pageBar(this, pageTitle(QStringLiteral("New Support Ticket"), this)));

    // The form keeps a reading width in the middle of a wide window instead of stretching over it.
    auto* formBox = new QWidget(this);
    formBox->setObjectName(QStringLiteral("ticketForm"));
    formBox->setMaximumWidth(kFormWidth);
    formBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* form = new QVBoxLayout(formBox);
    form->setContentsMargins(0, 0, 0, 0);
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    // The weight of 100 against 1 gives the form nearly the whole width of a narrow window. Once
    // it reaches its maximum, the two equal stretches share what is left and keep it centred.
    centred->addWidget(formBox, 100);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);

    form->addWidget(plainLabel(QStringLiteral("Subject *"), this, Role::formLabel));
    m_subject = new QLineEdit(this);
    m_subject->setObjectName(QStringLiteral("subject"));
    m_subject->setPlaceholderText(QStringLiteral("Brief description of the issue"));
    // The field itself stops input at the limit, so submit() has no length to check.
    m_subject->setMaxLength(kSubjectLimit);
    form->addWidget(m_subject);
    auto* subjectFoot = new QHBoxLayout;
    m_subjectMessage = messageLabel(this, "subjectMessage");
    subjectFoot->addWidget(m_subjectMessage, 1);
    m_subjectCounter = support_texts::label(QString(), this, "subjectCounter", Role::note);
    subjectFoot->addWidget(m_subjectCounter, 0, Qt::AlignRight);
    form->addLayout(subjectFoot);
    // Counts the text as typed, blanks at the ends included, although submit() trims it.
    const auto count = [this] {
        m_subjectCounter->setText(QStringLiteral("%1/%2").arg(m_subject->text().size()).arg(kSubjectLimit));
    };
    connect(m_subject, &QLineEdit::textChanged, this, count);
    // textChanged has not fired yet, so this first call puts "0/120" in place.
    count();

    form->addWidget(plainLabel(QStringLiteral("Description *"), this, Role::formLabel));
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setPlaceholderText(QStringLiteral("Describe your issue in detail..."));
    // Tab moves on to the next field instead of typing a tab into the description.
    m_description->setTabChangesFocus(true);
    // Five to twelve lines high.
    const int line = m_description->fontMetrics().lineSpacing();
    // The heights follow the field's font. With a line spacing of 16 and a document margin of 4,
    // margins is 14, the minimum 5 * 16 + 14 = 94 and the maximum 12 * 16 + 14 = 206.
    const int margins = 2 * int(m_description->document()->documentMargin()) + 6;
    m_description->setMinimumHeight(5 * line + margins);
    m_description->setMaximumHeight(12 * line + margins);
    form->addWidget(m_description, 1);
    m_descriptionMessage = messageLabel(this, "descriptionMessage");
    form->addWidget(m_descriptionMessage);

    form->addWidget(plainLabel(QStringLiteral("Priority"), this, Role::formLabel));
    auto* tiles = new QHBoxLayout;
    // Tiles are stored in the order of ticketPriorities(), while priorityTile() finds them by enum
    // value. The two orders must agree, or a choice would highlight the wrong tile.
    for (TicketPriority p : ticketPriorities()) {
        auto* tile = new QPushButton(this);
        tile->setObjectName(QStringLiteral("priorityTile"));
        tile->setCheckable(true);
        tile->setMinimumHeight(52);
        // The button has no text of its own, as its caption is a child label, so a screen reader
        // needs the name set here.
        tile->setAccessibleName(support_texts::priorityLabel(p));
        auto* column = new QVBoxLayout(tile);
        column->setSpacing(4);
        QWidget* dot = support_texts::priorityDot(p, tile, 10);
        // The dot and the caption lie on top of the button; letting the mouse through them makes a
        // click anywhere on the tile count.
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(dot, 0, Qt::AlignHCenter);
        QLabel* label = support_texts::label(support_texts::priorityLabel(p), tile, "tileLabel");
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label, 0, Qt::AlignHCenter);
        connect(tile, &QPushButton::clicked, this, [this, p] { choosePriority(p); });
        tiles->addWidget(tile, 1);
        m_tiles.push_back(tile);
    }
    form->addLayout(tiles);
    // Needs every tile in m_tiles, so it comes after the loop; it shows the initial priority as
    // chosen.
    styleTiles();

    m_submit = new BusyButton(QStringLiteral("Submit Ticket"), this);
    m_submit->setObjectName(QStringLiteral("submit"));
    theme::setRole(m_submit, Role::primaryAction, tone::accent);
    connect(m_submit, &QPushButton::clicked, this, &NewTicketScreen::submit);
    form->addWidget(m_submit);
    // Return and the keypad's Enter are different keys to Qt, hence two shortcuts. They work while
    // the focus is on the screen or on one of its children.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        new QShortcut(keys, this, this, &NewTicketScreen::submit, Qt::WidgetWithChildrenShortcut);
    }
    m_submit->setToolTip(QStringLiteral("Submit (Ctrl+Enter)"));
    m_subject->setFocus(Qt::OtherFocusReason);
}

// The enum value is the index, so the values must start at 0 and run without gaps.
QPushButton* NewTicketScreen::priorityTile(TicketPriority priority) const {
    return m_tiles[std::size_t(static_cast<int>(priority))];
}

void NewTicketScreen::choosePriority(TicketPriority priority) {
    m_priority = priority;
    styleTiles();
}

// Sets every tile from m_priority instead of trusting the buttons' own state. A click on the tile
// already chosen makes the checkable button uncheck itself, and setChecked() here puts the mark
// back.
void NewTicketScreen::styleTiles() {
    for (TicketPriority p : ticketPriorities()) {
        QPushButton* tile = priorityTile(p);
        const bool chosen = p == m_priority;
        const QColor colour = support_texts::priorityColour(p);
        tile->setChecked(chosen);
        theme::setRole(tile, chosen ? Role::choiceTileSelected : Role::choiceTile, colour);
        // Found by the object name given in the constructor; the two must stay the same.
        auto* label = tile->findChild<QLabel*>(QStringLiteral("tileLabel"));
        if (chosen)
            theme::setRole(label, Role::strong, colour);
        else
            theme::setRole(label, Role::toneText);
    }
}

// Keeps the flag that submit() tests and the look of the button in step.
void NewTicketScreen::setSubmitting(bool submitting) {
    m_submitting = submitting;
    m_submit->setBusy(submitting);
}

// The keyboard shortcuts reach this method without the button, so the flag is what stops a second
// ticket while the first is under way.
void NewTicketScreen::submit() {
    if (m_submitting) return;
    const QString subject = m_subject->text().trimmed();
    const QString description = m_description->toPlainText().trimmed();
    // Both messages are set before the return, so two empty fields are reported together, and a
    // field filled in since the last try loses its message.
    showMessage(m_subjectMessage, subject.isEmpty() ? QStringLiteral("Subject is required") : QString());
    showMessage(m_descriptionMessage, description.isEmpty() ? QStringLiteral("Description is required") : QString());
    if (subject.isEmpty() || description.isEmpty()) return;

    // Stays without a value when nobody is signed in; the ticket is sent all the same.
    std::optional<QString> name;
    if (const auto user = m_context.auth().currentUser()) name = user->fullName;
    setSubmitting(true);
    SupportService* support = &m_context.support();
    // The work holds copies of the texts and the service's pointer, and no widgets; the priority
    // is turned into its wire name beforehand. Widgets are touched only in the result handler.
    runAsync(this,
             [support, subject, description, priority = ticketPriorityWireName(m_priority), name] {
                 return support->createTicket(subject, description, priority, name);
             },
             [this](AsyncResult<QString> result) {
                 if (result.ok()) {
                     SnackBar::showSuccess(this, QStringLiteral("Ticket submitted successfully"));
                     // The form stays busy while it closes, so nothing can be submitted again in
                     // between.
                     finish(true);
                     return;
                 }
                 SnackBar::showError(this, QStringLiteral("Failed to submit: ") + result.message());
                 // Only the busy state is undone; the fields are not touched.
                 setSubmitting(false);
             });
}

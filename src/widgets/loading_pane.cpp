/*
 * Stacks four pages in the order of State, so that a state's number is its page's index, and shows
 * one at a time. The showing methods all end in show(), which only turns the state into that
 * index. A page can be swapped for a screen's own at the same index, and the pane then forgets the
 * text label that belonged to the old one. The failed page is never swapped; its sign, title and
 * Retry button are inserted around its text.
 */
#include "widgets/loading_pane.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "widgets/busy_spinner.h"
#include "widgets/theme_roles.h"

namespace {

// A page that holds one label in its middle; a role of none leaves it plain.
QWidget* centredPage(QLabel*& label, const QString& text, std::optional<Role> role, QWidget* parent) {
    // The column holds the upper stretch at 0, the label at 1 and the lower stretch at 2. The
    // inserts into the failed page count on these positions.
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    label = new QLabel(text, page);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (role) theme::setRole(label, *role);
    column->addWidget(label);
    column->addStretch(1);
    return page;
}

} // namespace

LoadingPane::LoadingPane(QWidget* parent) : QStackedWidget(parent) {
    m_busy = centredPage(m_busyText, QStringLiteral("Loading…"), std::nullopt, this);
    m_busy->setObjectName(QStringLiteral("loadingBusy"));
    m_content = new QWidget(this);
    m_empty = centredPage(m_emptyText, QString(), Role::emptyState, this);
    m_empty->setObjectName(QStringLiteral("loadingEmpty"));
    m_failed = centredPage(m_failedText, QString(), std::nullopt, this);
    m_failed->setObjectName(QStringLiteral("loadingFailed"));
    m_retry = new QPushButton(QStringLiteral("Retry"), m_failed);
    m_retry->setObjectName(QStringLiteral("retry"));
    theme::setRole(m_retry, Role::secondaryAction);
    m_retry->hide();
    // Below the failure's text, before the lower stretch.
    static_cast<QVBoxLayout*>(m_failed->layout())->insertWidget(2, m_retry, 0, Qt::AlignHCenter);
    connect(m_retry, &QPushButton::clicked, this, &LoadingPane::retryRequested);
    // The order must match State: busy 0, content 1, empty 2, failed 3. Another order would make
    // state() name the wrong page.
    for (QWidget* page : {m_busy, m_content, m_empty, m_failed}) addWidget(page);
    show(State::busy);
}

void LoadingPane::replacePage(QWidget*& page, QWidget* with, int index) {
    // Asked before the removal, because a stack that loses its current page moves to another one
    // by itself.
    const bool shown = currentIndex() == index;
    removeWidget(page);
    // The page's child widgets go with it, so a caller must drop its pointers to them. `with` must
    // be a different widget from `page`.
    delete page;
    page = with;
    insertWidget(index, page);
    if (shown) setCurrentIndex(index);
}

void LoadingPane::setContent(QWidget* content) { replacePage(m_content, content, int(State::content)); }

void LoadingPane::setEmptyPage(QWidget* page) {
    // The label is a child of the page about to be deleted; once null, a later setEmptyText() does
    // nothing.
    m_emptyText = nullptr;
    replacePage(m_empty, page, int(State::empty));
}

void LoadingPane::setBusySpinner(const QColor& colour, int diameter, const QString& text) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("loadingBusy"));
    auto* column = new QVBoxLayout(page);
    // Stays null when there is no text, so that setBusyText() then has no effect on a page with a
    // spinner alone.
    QLabel* busyText = nullptr;
    if (!text.isEmpty()) {
        column->addStretch(1);
        column->addWidget(new BusySpinner(colour, diameter, page), 0, Qt::AlignHCenter);
        busyText = new QLabel(text, page);
        column->addWidget(busyText, 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else {
        column->addWidget(new BusySpinner(colour, diameter, page), 0, Qt::AlignCenter);
    }
    setBusyPage(page);
    // Set after setBusyPage(), which clears the pointer; set before it, the new label would be
    // lost to setBusyText().
    m_busyText = busyText;
}

void LoadingPane::setBusyPage(QWidget* page) {
    m_busyText = nullptr;
    replacePage(m_busy, page, int(State::busy));
}

void LoadingPane::setBusyText(const QString& text) {
    if (m_busyText) m_busyText->setText(text);
}

void LoadingPane::setEmptyText(const QString& text) {
    if (m_emptyText) m_emptyText->setText(text);
}

void LoadingPane::setFailureSign(const QString& sign, const QColor& colour) {
    auto* label = new QLabel(sign, m_failed);
    theme::setRole(label, Role::symbol, colour);
    // Above the failure's text, after the upper stretch.
    static_cast<QVBoxLayout*>(m_failed->layout())->insertWidget(1, label, 0, Qt::AlignHCenter);
}

void LoadingPane::setFailureTitle(const QString& title) {
    auto* label = new QLabel(title, m_failed);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    auto* column = static_cast<QVBoxLayout*>(m_failed->layout());
    // The text's place is looked up because a sign may have moved it: it is at 1 without a sign
    // and at 2 with one. Sign, title and text end in that order whichever of the two is set first.
    column->insertWidget(column->indexOf(m_failedText), label);
}

void LoadingPane::setRetryable(bool retryable) { m_retry->setVisible(retryable); }

// The label keeps its last message after the pane leaves the failed page, so the state decides
// whether it counts.
QString LoadingPane::failureText() const { return state() == State::failed ? m_failedText->text() : QString(); }

void LoadingPane::showBusy() { show(State::busy); }
void LoadingPane::showContent() { show(State::content); }
void LoadingPane::showEmpty() { show(State::empty); }

void LoadingPane::showFailed(const QString& message) {
    // The prefix is joined here, so changing it later affects only the next failure.
    m_failedText->setText(m_failurePrefix + message);
    show(State::failed);
}

void LoadingPane::showRows(bool reading, bool rows, const QString& failure) {
    // The order is the precedence: rows already read stay in view even when a later page failed,
    // and a failure shows only when there are none.
    if (reading)
        showBusy();
    else if (rows)
        showContent();
    else if (!failure.isEmpty())
        showFailed(failure);
    else
        showEmpty();
}

void LoadingPane::show(State state) { setCurrentIndex(int(state)); }

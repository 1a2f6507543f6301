#include "widgets/loading_pane.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/theme_roles.h"

namespace {

QLabel* centredLabel(const QString& text, Role role, QWidget* parent) {
    QLabel* label = theme::roleLabel(text, parent, role);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// A page that holds one label in its middle.
QWidget* centredPage(QLabel*& label, const QString& text, Role role, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    label = centredLabel(text, role, page);
    column->addWidget(label);
    column->addStretch(1);
    return page;
}

} // namespace

LoadingPane::LoadingPane(QWidget* parent) : QStackedWidget(parent) {
    m_busy = centredPage(m_busyText, QStringLiteral("Loading…"), Role::muted, this);
    m_busy->setObjectName(QStringLiteral("loadingBusy"));
    m_content = new QWidget(this);
    m_empty = centredPage(m_emptyText, QString(), Role::emptyState, this);
    m_empty->setObjectName(QStringLiteral("loadingEmpty"));
    m_failed = centredPage(m_failedText, QString(), Role::errorText, this);
    m_failed->setObjectName(QStringLiteral("loadingFailed"));
    m_retry = new QPushButton(QStringLiteral("Retry"), m_failed);
    m_retry->setObjectName(QStringLiteral("loadingRetry"));
    theme::setRole(m_retry, Role::secondaryAction);
    m_retry->hide();
    // Below the failure's text, before the lower stretch.
    static_cast<QVBoxLayout*>(m_failed->layout())->insertWidget(2, m_retry, 0, Qt::AlignHCenter);
    connect(m_retry, &QPushButton::clicked, this, &LoadingPane::retryRequested);
    for (QWidget* page : {m_busy, m_content, m_empty, m_failed}) addWidget(page);
    show(State::busy);
}

void LoadingPane::setContent(QWidget* content) {
    const bool shown = m_state == State::content;
    removeWidget(m_content);
    delete m_content;
    m_content = content;
    insertWidget(1, m_content);
    if (shown) setCurrentWidget(m_content);
}

void LoadingPane::setEmptyPage(QWidget* page) {
    const bool shown = m_state == State::empty;
    removeWidget(m_empty);
    delete m_empty;
    m_empty = page;
    m_emptyText = nullptr;
    insertWidget(2, m_empty);
    if (shown) setCurrentWidget(m_empty);
}

void LoadingPane::setBusyText(const QString& text) { m_busyText->setText(text); }

void LoadingPane::setEmptyText(const QString& text) {
    if (m_emptyText) m_emptyText->setText(text);
}

void LoadingPane::setRetryable(bool retryable) { m_retry->setVisible(retryable); }

QString LoadingPane::failureText() const { return m_state == State::failed ? m_failedText->text() : QString(); }

void LoadingPane::showBusy() { show(State::busy); }
void LoadingPane::showContent() { show(State::content); }
void LoadingPane::showEmpty() { show(State::empty); }

void LoadingPane::showFailed(const QString& message) {
    m_failedText->setText(m_failurePrefix + message);
    show(State::failed);
}

void LoadingPane::show(State state) {
    m_state = state;
    switch (state) {
    case State::busy: setCurrentWidget(m_busy); break;
    case State::content: setCurrentWidget(m_content); break;
    case State::empty: setCurrentWidget(m_empty); break;
    case State::failed: setCurrentWidget(m_failed); break;
    }
}

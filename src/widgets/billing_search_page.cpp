/*
 * Builds a search page: a query field above a stack that shows a spinner, a result list or a
 * message. A change of the query raises the generation and calls the derived page's rebuild(),
 * which answers through showBusy(), showRows() or showMessage(). The derived page also supplies
 * the rows' data and acts on the chosen row, and it must call start() once its own members are
 * ready.
 */
#include "widgets/billing_search_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "widgets/busy_spinner.h"
#include "widgets/keyboard_list_view.h"
#include "widgets/responsive.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace billing {

namespace {
// These are indexes into m_body, so they must match the order in which the constructor adds the
// three widgets to it.
enum BodyPage { kBusy = 0, kList = 1, kMessage = 2 };
}

SearchPage::SearchPage(const QString& hint, QWidget* parent, KeyboardListView::Rules rules) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setToolTip(QStringLiteral("Back"));
    // The bar's buttons take no focus, so a click on one leaves the cursor in the query field.
    back->setFocusPolicy(Qt::NoFocus);
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("queryField"));
    m_query->setPlaceholderText(hint);
    m_query->setAccessibleName(hint);
    m_clear = new QPushButton(QStringLiteral("✕"), this);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->hide();
    m_actions = new QHBoxLayout;
    // The clear button comes first in this row; addAction() puts the page's own buttons to the
    // right of it.
    m_actions->addWidget(m_clear);
    bar->addWidget(back);
    bar->addWidget(m_query, 1);
    bar->addLayout(m_actions);
    outer->addLayout(bar);

    m_body = new QStackedWidget(this);
    auto* busy = new QWidget(m_body);
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(tone::action, 32, busy), 0, Qt::AlignCenter);
    m_list = new KeyboardListView(
        [this](int i, int role) {
            // Answered here, before the derived page is asked, and worked out at each call, so the
            // mark follows a change of layout.
            if (role == PickerRowDelegate::EnterMarkRole) return QVariant(Responsive::isDesktop(this));
            return rowData(i, role);
        },
        [this](int i) { chooseRow(i); }, m_body, rules);
    // A view does not take ownership of its delegate, so the list is made its parent.
    m_list->setItemDelegate(new PickerRowDelegate(PickerRowDelegate::Look::card, m_list));
    // The page runs its query at every change of its own; the field gives the list its keys only.
    m_list->setSearchField(m_query, PagedListView::FieldUse::keysOnly);
    auto* message = new QWidget(m_body);
    auto* messageLayout = new QVBoxLayout(message);
    messageLayout->addStretch(1);
    m_symbol = new QLabel(message);
    theme::setRole(m_symbol, Role::symbol, tone::inkFaint);
    m_title = new QLabel(message);
    m_title->setObjectName(QStringLiteral("messageTitle"));
    theme::setRole(m_title, Role::title);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignHCenter);
    m_line = new QLabel(message);
    theme::setRole(m_line, Role::muted);
    m_messageButton = new QPushButton(message);
    m_messageButton->setObjectName(QStringLiteral("messageButton"));
    m_messageButton->hide();
    messageLayout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    // The page's width, centred in it: a wrapping label held to its hint folds a short title in two.
    messageLayout->addWidget(m_title);
    messageLayout->addWidget(m_line, 0, Qt::AlignHCenter);
    messageLayout->addWidget(m_messageButton, 0, Qt::AlignHCenter);
    messageLayout->addStretch(1);
    m_body->addWidget(busy);
    m_body->addWidget(m_list);
    m_body->addWidget(message);
    outer->addWidget(m_body, 1);

    connect(back, &QPushButton::clicked, this, [this] { dismiss(); });
    // Emptying the field emits textChanged, which runs queryChanged(), so the button needs no
    // rebuild of its own.
    connect(m_clear, &QPushButton::clicked, m_query, &QLineEdit::clear);
    connect(m_query, &QLineEdit::textChanged, this, &SearchPage::queryChanged);
}

void SearchPage::start() {
    // The first rebuild cannot run in this class's constructor: rebuild() is pure virtual here,
    // and the derived part does not exist yet.
    m_query->setFocus();
    queryChanged();
}

QString SearchPage::query() const { return m_query->text(); }
// A new text rebuilds the body through textChanged; setting the text already there does nothing.
void SearchPage::setQuery(const QString& text) { m_query->setText(text); }
bool SearchPage::isBusy() const { return m_body->currentIndex() == kBusy; }
bool SearchPage::isListShown() const { return m_body->currentIndex() == kList; }

QString SearchPage::messageText() const {
    if (m_body->currentIndex() != kMessage) return {};
    QStringList lines{m_title->text()};
    if (!m_line->text().isEmpty()) lines << m_line->text();
    return lines.join(QLatin1Char('\n'));
}

void SearchPage::queryChanged() {
    m_clear->setVisible(!m_query->text().isEmpty());
    // The number is raised before rebuild() runs, so answers to earlier queries fail isNewest()
    // from here on. An answer for generation 4 that arrives when the count is 5 is dropped by
    // showFound().
    rebuild(m_query->text(), ++m_generation);
}

// Emits no bodyShown(), since the spinner is not yet an answer.
void SearchPage::showBusy() { m_body->setCurrentIndex(kBusy); }

void SearchPage::showRows(int count) {
    // The derived page must have its results in place before this call, because the list reads
    // them through rowData().
    m_list->replaceRows(count);
    m_body->setCurrentIndex(kList);
    Q_EMIT bodyShown();
}

void SearchPage::showMessage(const QString& symbol, const QString& title, const QString& line, bool withButton) {
    m_symbol->setText(symbol);
    m_title->setText(title);
    m_line->setText(line);
    m_line->setVisible(!line.isEmpty());
    // A button that was never given a label stays hidden even when one is asked for.
    m_messageButton->setVisible(withButton && !m_messageButton->text().isEmpty());
    // The query field still passes its keys to the list, so the hidden list must not keep rows of
    // an earlier answer.
    m_list->setCount(0);
    m_body->setCurrentIndex(kMessage);
    Q_EMIT bodyShown();
}

void SearchPage::addAction(QPushButton* button) {
    button->setFocusPolicy(Qt::NoFocus);
    m_actions->addWidget(button);
}

void SearchPage::setMessageButton(const QString& label, std::function<void()> pressed) {
    m_messageButton->setText(label);
    // Connections add up, so call this once for a page: after a second call one press would run
    // both actions.
    connect(m_messageButton, &QPushButton::clicked, this, [pressed = std::move(pressed)] { pressed(); });
}

void SearchPage::dismiss() {
    if (AppRouter* router = AppRouter::of(this)) router->maybePop();
}

} // namespace billing

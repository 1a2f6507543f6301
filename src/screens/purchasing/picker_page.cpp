/*
 * Builds the page around the query field and moves its body between spinner, rows and message
 * page. Each change of the text cancels what the body was waiting for and calls the derived
 * picker's runQuery(), which answers at once or through search(). The list model holds only the
 * places 0 to count - 1: what a row shows is fetched through rowData() and a choice goes back
 * through chooseRow(), so the picker must keep its results in step with the count it last passed
 * to showRows().
 */
#include "screens/purchasing/picker_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "widgets/loading_pane.h"
#include "widgets/responsive.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"
#include "widgets/plain_label.h"

PickerPage::PickerPage(const Bar& bar, QWidget* parent, PickerRowDelegate::Look look) : QWidget(parent) {
    setObjectName(bar.objectName);
    auto* outer = new QVBoxLayout(this);
    m_bar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setToolTip(QStringLiteral("Back"));
    m_search = new QLineEdit(this);
    if (!bar.framed) m_search->setFrame(false);
    m_search->setPlaceholderText(bar.hint);
    m_clear = new QPushButton(QStringLiteral("✕"), this);
    m_clear->setToolTip(QStringLiteral("Clear"));
    if (bar.clearOnlyWithQuery) m_clear->hide();
    m_bar->addWidget(back);
    m_bar->addWidget(m_search, 1);
    m_bar->addWidget(m_clear);
    outer->addLayout(m_bar);

    m_body = new LoadingPane(this);
    m_body->setBusySpinner(tone::action, 32);
    // The rows are the picker's results by their place; the picker itself says what each shows.
    m_rows = new PagedRowsModel<int>({}, [this](const int& i, int role) { return rowData(i, role); }, this);
    m_list = new PagedListView(m_body);
    m_list->setItemDelegate(new PickerRowDelegate(look, m_list));
    m_list->setModel(m_rows);
    // The query runs at every change of its own; the field gives the list its keys only.
    m_list->setSearchField(m_search, PagedListView::FieldUse::keysOnly);
    connect(m_list, &PagedListView::chosen, this, [this](int i) { chooseRow(i); });
    m_body->setContent(m_list);
    outer->addWidget(m_body, 1);

    connect(back, &QPushButton::clicked, this, [this] { dismiss(); });
    connect(m_clear, &QPushButton::clicked, m_search, &QLineEdit::clear);
    // clearOnly is copied into the handler because bar is a reference to the constructor's
    // argument, which may be gone when the text changes.
    connect(m_search, &QLineEdit::textChanged, this, [this, clearOnly = bar.clearOnlyWithQuery](const QString& text) {
        if (clearOnly) m_clear->setVisible(!text.isEmpty());
        m_body->cancel();
        // An answer that is dropped returns before search() resets this flag, so a query answered
        // without a search would otherwise leave isSearching() true.
        m_searching = false;
        runQuery(text);
    });
}

bool PickerPage::isListShown() const { return m_body->state() == LoadingPane::State::content; }

void PickerPage::addAction(QPushButton* button) { m_bar->addWidget(button); }

void PickerPage::setMessagePage(QWidget* page) {
    m_body->setEmptyPage(page);
}

QWidget* PickerPage::titledMessage(QPushButton* button) {
    auto* message = new QWidget(m_body);
    auto* layout = new QVBoxLayout(message);
    layout->addStretch(1);
    m_title = plainLabel(QString(), message, Role::title);
    m_line = new QLabel(message);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    layout->addWidget(m_line, 0, Qt::AlignHCenter);
    if (button) {
        button->setParent(message);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return message;
}

// Needs titledMessage() to have run first, since that creates both labels; an empty line is hidden
// so it takes no space.
void PickerPage::showTitled(const QString& title, const QString& line) {
    m_title->setText(title);
    m_line->setText(line);
    m_line->setVisible(!line.isEmpty());
    showMessagePage();
}

bool PickerPage::isMessageShown() const { return m_body->state() == LoadingPane::State::empty; }

// m_title stays null for a picker that set a message page of its own, which then gets an empty
// string here.
QString PickerPage::messageTitle() const { return m_title && isMessageShown() ? m_title->text() : QString(); }

QString PickerPage::messageLine() const { return m_line && isMessageShown() ? m_line->text() : QString(); }

// Left to the derived constructor because runQuery() is pure virtual in this class and cannot be
// reached while the base is being built.
void PickerPage::start() {
    m_search->setFocus();
    m_body->cancel();
    runQuery(m_search->text());
}

void PickerPage::showBusy() { m_body->showBusy(); }

void PickerPage::showMessagePage() { m_body->showEmpty(); }

void PickerPage::showRows(int count) {
    // The qMax stops a negative count from turning into a huge size_t; a count of 3 gives the rows
    // 0, 1, 2.
    std::vector<int> rows(size_t(qMax(0, count)));
    for (int i = 0; i < count; ++i) rows[size_t(i)] = i;
    // Shown before the rows land, so the new answer's highlight starts at its first row.
    m_body->showContent();
    m_rows->setRows(std::move(rows));
}

void PickerPage::dismiss() {
    if (AppRouter* router = AppRouter::of(this)) router->maybePop();
}

bool PickerPage::showsEnterMark() const { return Responsive::isDesktop(this); }

#include "screens/purchasing/picker_page.h"

#include <QFrame>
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
#include "widgets/theme_tones.h"

namespace {
constexpr int kBusyPage = 0;
constexpr int kListPage = 1;
constexpr int kMessagePage = 2;
} // namespace

PickerPage::PickerPage(const Bar& bar, QWidget* parent) : QWidget(parent) {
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

    m_body = new QStackedWidget(this);
    auto* busy = new QWidget(m_body);
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(tone::action, 32, busy), 0, Qt::AlignCenter);
    m_list = new KeyboardListView([this](int i, bool on) { return row(i, on); },
                                  [this](int i) { chooseRow(i); }, m_body);
    m_body->insertWidget(kBusyPage, busy);
    m_body->insertWidget(kListPage, m_list);
    outer->addWidget(m_body, 1);

    connect(back, &QPushButton::clicked, this, [this] { close({}); });
    connect(m_clear, &QPushButton::clicked, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, this, [this, clearOnly = bar.clearOnlyWithQuery](const QString& text) {
        if (clearOnly) m_clear->setVisible(!text.isEmpty());
        ++m_generation;
        m_searching = false;
        runQuery(text);
    });
}

bool PickerPage::isListShown() const { return m_body->currentIndex() == kListPage; }

void PickerPage::addAction(QPushButton* button) { m_bar->addWidget(button); }

void PickerPage::setMessagePage(QWidget* page) {
    page->setParent(m_body);
    m_body->insertWidget(kMessagePage, page);
}

QWidget* PickerPage::titledMessage(QPushButton* button) {
    auto* message = new QWidget(m_body);
    auto* layout = new QVBoxLayout(message);
    layout->addStretch(1);
    m_title = new QLabel(message);
    m_title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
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

void PickerPage::showTitled(const QString& title, const QString& line) {
    m_title->setText(title);
    m_line->setText(line);
    m_line->setVisible(!line.isEmpty());
    showMessagePage();
}

bool PickerPage::isMessageShown() const { return m_body->currentIndex() == kMessagePage; }

QString PickerPage::messageTitle() const { return m_title && isMessageShown() ? m_title->text() : QString(); }

QString PickerPage::messageLine() const { return m_line && isMessageShown() ? m_line->text() : QString(); }

void PickerPage::start() {
    m_search->setFocus();
    ++m_generation;
    runQuery(m_search->text());
}

void PickerPage::showBusy() { m_body->setCurrentIndex(kBusyPage); }

void PickerPage::showMessagePage() { m_body->setCurrentIndex(kMessagePage); }

void PickerPage::showRows(int count) {
    m_list->setCount(count);
    m_body->setCurrentIndex(kListPage);
}

void PickerPage::close(std::any result) {
    if (AppRouter* router = AppRouter::of(this)) router->maybePop(std::move(result));
}

PickerPage::Row PickerPage::beginRow(const QString& objectName, const QString& style, const QString& icon,
                                     const QString& name) {
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setStyleSheet(style);
    auto* layout = new QHBoxLayout(frame);
    layout->addWidget(new QLabel(icon, frame));
    auto* nameLabel = new QLabel(name, frame);
    nameLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
    return Row{frame, layout, new QVBoxLayout, nameLabel};
}

QFrame* PickerPage::endRow(const Row& row, const QString& mark) {
    row.layout->addLayout(row.text, 1);
    if (!mark.isEmpty()) row.layout->addWidget(new QLabel(mark, row.frame));
    return row.frame;
}

QString PickerPage::enterMark(bool highlighted) const {
    return highlighted && Responsive::isDesktop(this) ? QStringLiteral("↵") : QString();
}

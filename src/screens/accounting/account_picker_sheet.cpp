#include "screens/accounting/account_picker_sheet.h"
#include "screens/accounting/account_types.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "screens/accounting/journal_widgets.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

using JournalWidgets::label;

AccountPickerSheet::AccountPickerSheet(std::vector<Account> accounts, std::optional<Account> current, QWidget* context)
    : BottomSheet(context, QStringLiteral("accountPickerSheet"), {QStringLiteral("accountPickerCard"), 0.78, true, 18}),
      m_accounts(std::move(accounts)), m_current(std::move(current)) {
    addHandle();
    QVBoxLayout* column = this->column();
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(label(QStringLiteral("Select Account"), QStringLiteral("sheetTitle"), card(),
                              Role::title),
                        1);
    auto* close = new QToolButton(card());
    close->setObjectName(QStringLiteral("closeButton"));
    close->setText(QStringLiteral("✕"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    m_search = new QLineEdit(card());
    m_search->setObjectName(QStringLiteral("accountSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search by name or code…"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        renderList();
    });
    // Enter takes the first account listed, so a code or name typed is chosen without the mouse.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (const std::optional<Account> first = firstListed()) choose(*first);
    });
    column->addWidget(m_search);
    m_list = new QScrollArea(card());
    m_list->setObjectName(QStringLiteral("accountList"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_list, 1);
    renderList();
}

QColor AccountPickerSheet::typeColour(const QString& type) {
    return AccountTypes::pick<QColor>(type, {tone::accent, tone::pink, tone::purple, tone::success, tone::warning},
                                      tone::inkMuted);
}

const QStringList& AccountPickerSheet::typeOrder() { return AccountTypes::order(); }

std::vector<Account> AccountPickerSheet::matching(const std::vector<Account>& accounts, const QString& query) {
    if (query.isEmpty()) return accounts;
    const QString q = query.toLower();
    std::vector<Account> out;
    for (const Account& a : accounts)
        if (a.accountName.toLower().contains(q) || a.accountCode.toLower().contains(q) ||
            a.accountType.toLower().contains(q))
            out.push_back(a);
    return out;
}

QString AccountPickerSheet::normalLine(const Account& a) {
    QString text = QStringLiteral("Normal: ") + a.normalBalance;
    if (a.accountSubType) text += QStringLiteral("  ·  ") + *a.accountSubType;
    return text;
}

std::optional<Account> AccountPickerSheet::firstListed() const {
    const std::vector<Account> list = filtered();
    for (const QString& type : typeOrder())
        for (const Account& a : list)
            if (a.accountType == type) return a;
    return std::nullopt;
}

void AccountPickerSheet::choose(const Account& account) {
    m_chosen = account;
    accept();
    Q_EMIT chosen(account);
}

void AccountPickerSheet::renderList() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("accountGroups"));
    auto* column = new QVBoxLayout(w);
    const std::vector<Account> list = filtered();
    if (list.empty()) {
        auto* none = label(QStringLiteral("No accounts found"), QStringLiteral("noAccounts"), w, Role::muted);
        none->setContentsMargins(24, 24, 24, 24);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    }
    for (const QString& type : typeOrder()) {
        std::vector<const Account*> members;
        for (const Account& a : list)
            if (a.accountType == type) members.push_back(&a);
        if (members.empty()) continue;
        const QColor colour = typeColour(type);
        auto* header = new QWidget(w);
        header->setObjectName(QStringLiteral("typeGroup"));
        header->setProperty("type", type);
        auto* headRow = new QHBoxLayout(header);
        headRow->setContentsMargins(0, 10, 0, 2);
        auto* mark = new QFrame(header);
        mark->setFixedSize(4, 16);
        theme::setRole(mark, Role::colourBar, colour);
        headRow->addWidget(mark);
        headRow->addWidget(label(type, QStringLiteral("groupName"), header,
                                 Role::strong, colour));
        headRow->addWidget(
            label(QString::number(members.size()), QStringLiteral("groupCount"), header, Role::muted));
        headRow->addStretch(1);
        column->addWidget(header);
        for (const Account* a : members) column->addWidget(row(*a, colour, w));
    }
    column->addStretch(1);
    m_list->setWidget(w);
}

QWidget* AccountPickerSheet::row(const Account& a, const QColor& colour, QWidget* parent) {
    const bool current = m_current && m_current->accountId == a.accountId;
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("accountRow"));
    frame->setProperty("accountId", a.accountId);
    frame->setProperty("current", current);
    // The account in force is washed in its type's tone.
    if (current) theme::setRole(frame, Role::washPanel, colour);
    auto* layout = new QHBoxLayout(frame);
    auto* code = JournalWidgets::badge(a.accountCode, colour, QStringLiteral("codeBadge"), frame);
    code->setMinimumWidth(48);
    code->setAlignment(Qt::AlignCenter);
    layout->addWidget(code);
    auto* text = new QVBoxLayout;
    text->addWidget(current ? label(a.accountName, QStringLiteral("accountName"), frame, Role::strong, colour)
                            : label(a.accountName, QStringLiteral("accountName"), frame, Role::strong));
    text->addWidget(label(normalLine(a), QStringLiteral("normalLine"), frame, Role::caption));
    layout->addLayout(text, 1);
    if (current)
        layout->addWidget(label(QStringLiteral("✓"), QStringLiteral("currentCheck"), frame,
                                Role::strong, colour));
    const Account chosenOne = a;
    JournalWidgets::tappable(frame, [this, chosenOne] { choose(chosenOne); });
    return frame;
}

void AccountPickerSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_search->setFocus();
}

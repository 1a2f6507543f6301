// The expense list's bodies: the day groups of cards (narrow), the table (wide) and the two empty
// views both layouts share.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "models/expense_categories.h"
#include "providers/app_context.h"
#include "screens/expenses/expense_glyphs.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/expenses/expense_list_style.h"
#include "utils/clock.h"
#include "widgets/card_tap.h"
#include "widgets/elided_label.h"

using namespace expense_list_style;

namespace {

const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QLabel* text(const QString& value, const QString& style, QWidget* parent) {
    auto* l = new QLabel(value, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    return l;
}

// The category's glyph in a small square tinted with its colour.
QLabel* iconSquare(const QString& category, int size, QWidget* parent) {
    const QColor c = expense_glyphs::categoryColour(category);
    auto* l = new QLabel(expense_glyphs::categoryGlyph(category), parent);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; font-size: %3px;")
                         .arg(rgba(c, 0.12), c.name())
                         .arg(size / 2));
    return l;
}

// The green link once the expense's journal entry is stored, else the faint broken one.
QLabel* journalMark(const Expense& e, const QString& linkedTip, const QString& pendingTip, QWidget* parent) {
    const bool linked = e.journalEntryId.has_value();
    auto* l = new QLabel(linked ? QStringLiteral("🔗") : QStringLiteral("⛓"), parent);
    l->setObjectName(QStringLiteral("expenseJournalMark"));
    l->setProperty("linked", linked);
    l->setToolTip(linked ? linkedTip : pendingTip);
    l->setStyleSheet(linked ? QStringLiteral("color: #2E7D32;") : QStringLiteral("color: #cfd8dc;"));
    return l;
}

QWidget* centred(QWidget* parent, const QString& objectName, const QString& glyph, const QColor& circle,
                 const QString& heading, const QString& body) {
    auto* w = new QWidget(parent);
    w->setObjectName(objectName);
    auto* column = new QVBoxLayout(w);
    column->addStretch(1);
    auto* icon = new QLabel(glyph, w);
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(84, 84);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 42px; font-size: 34px; color: #6a1b9a;")
                            .arg(circle.name()));
    column->addWidget(icon, 0, Qt::AlignCenter);
    auto* h = text(heading, QStringLiteral("font-size: 17px; font-weight: 700; color: #212121;"), w);
    h->setObjectName(QStringLiteral("heading"));
    column->addWidget(h, 0, Qt::AlignCenter);
    auto* b = text(body, QStringLiteral("color: #757575;"), w);
    b->setObjectName(QStringLiteral("body"));
    b->setWordWrap(true);
    b->setAlignment(Qt::AlignCenter);
    // The full width, not its hint's: a wrapped label held to its hint gets one line's height for two.
    column->addWidget(b);
    return w;
}

QScrollArea* scrolling(QWidget* inner, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    return scroll;
}

} // namespace

// ---- narrow: day groups of cards ----

QWidget* ExpenseListScreen::buildMobileList(bool manage) {
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("expenseGroups"));
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 8, 12, 80); // room under the last card for the floating button
    column->setSpacing(6);
    for (const ExpenseListFigures::DayGroup& g : m_figures.dateGroups()) {
        column->addWidget(groupHeader(g));
        for (const Expense& e : g.expenses) column->addWidget(card(e, manage));
    }
    column->addStretch(1);
    return scrolling(inner, m_content);
}

QWidget* ExpenseListScreen::groupHeader(const ExpenseListFigures::DayGroup& group) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("expenseGroupHeader"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(2, 8, 2, 2);
    auto* label = text(ExpenseListFigures::groupLabel(group.day, now().date()),
                       QStringLiteral("color: %1; font-weight: 700; font-size: 12px;").arg(kPurple.name()), w);
    label->setObjectName(QStringLiteral("label"));
    row->addWidget(label);
    auto* line = new QFrame(w);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    row->addWidget(line, 1);
    auto* total = text(ExpenseMoney::whole(group.total), QStringLiteral("color: #616161; font-weight: 600;"), w);
    total->setObjectName(QStringLiteral("total"));
    row->addWidget(total);
    return w;
}

QWidget* ExpenseListScreen::card(const Expense& e, bool manage) {
    const QColor c = expense_glyphs::categoryColour(e.expenseCategory);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("expenseCard"));
    card->setProperty("expenseId", e.expenseId);
    card->setProperty("opens", manage);
    card->setStyleSheet(QStringLiteral("#expenseCard { background: white; border-radius: 10px;"
                                       " border-left: 4px solid %1; }")
                            .arg(c.name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 8, 10, 8);
    row->addWidget(iconSquare(e.expenseCategory, 34, card), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* first = new QHBoxLayout;
    QString title = e.expenseCategory;
    if (e.customCategory) title += QStringLiteral(" — ") + *e.customCategory;
    auto* titleLabel = new ElidedLabel(title, card);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(c.name()));
    first->addWidget(titleLabel, 1);
    auto* amount = text(ExpenseMoney::money(e.amount), QStringLiteral("color: %1; font-weight: 700;").arg(c.name()), card);
    amount->setObjectName(QStringLiteral("amount"));
    first->addWidget(amount);
    column->addLayout(first);
    if (e.description && !e.description->isEmpty()) {
        auto* d = new ElidedLabel(*e.description, card);
        d->setObjectName(QStringLiteral("description"));
        d->setStyleSheet(QStringLiteral("color: #757575;"));
        column->addWidget(d);
    }
    auto* last = new QHBoxLayout;
    const QString small = QStringLiteral("color: #9e9e9e; font-size: 11px;");
    last->addWidget(text(QStringLiteral("▥ ") + english().toString(e.expenseDate.date(), QStringLiteral("dd MMM")),
                         small, card));
    last->addWidget(text(expense_glyphs::modeGlyph(e.paymentMode) + QLatin1Char(' ') +
                             ExpenseCategories::modeLabel(e.paymentMode),
                         small, card));
    if (e.vendorName && !e.vendorName->isEmpty()) {
        auto* v = new ElidedLabel(QStringLiteral("⌂ ") + *e.vendorName, card);
        v->setStyleSheet(small);
        last->addWidget(v, 1);
    } else {
        last->addStretch(1);
    }
    last->addWidget(journalMark(e, QStringLiteral("Linked to ledger"), QStringLiteral("Journal pending"), card));
    column->addLayout(last);
    row->addLayout(column, 1);
    if (manage) {
        card->setCursor(Qt::PointingHandCursor);
        card->installEventFilter(new CardTap(card, [this, e] { openExpense(e); }));
    }
    return card;
}

// ---- empty views ----

QWidget* ExpenseListScreen::emptyState(bool manage) {
    QWidget* w = centred(m_content, QStringLiteral("expenseEmptyState"), QStringLiteral("≣"), QColor(0xEDE7F6),
                         QStringLiteral("No Expenses Yet"),
                         QStringLiteral("No expenses recorded for ") + m_figures.periodTitle() + QLatin1Char('.'));
    if (manage) {
        auto* add = new QPushButton(QStringLiteral("+  Add First Expense"), w);
        add->setObjectName(QStringLiteral("addFirstExpense"));
        add->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                          " padding: 8px 16px; font-weight: 600; }")
                               .arg(kPurple.name()));
        connect(add, &QPushButton::clicked, this, [this] { openExpense(std::nullopt); });
        static_cast<QVBoxLayout*>(w->layout())->addWidget(add, 0, Qt::AlignCenter);
    }
    static_cast<QVBoxLayout*>(w->layout())->addStretch(1);
    return w;
}

QWidget* ExpenseListScreen::noResults() {
    QWidget* w = centred(m_content, QStringLiteral("expenseNoResults"), QStringLiteral("⊘"), QColor(0xEEEEEE),
                         QStringLiteral("No Matches Found"),
                         QStringLiteral("Try different keywords or clear the active filter."));
    auto* clear = new QPushButton(QStringLiteral("Clear Filters"), w);
    clear->setObjectName(QStringLiteral("clearFilters"));
    connect(clear, &QPushButton::clicked, this, &ExpenseListScreen::clearFilters);
    static_cast<QVBoxLayout*>(w->layout())->addWidget(clear, 0, Qt::AlignCenter);
    static_cast<QVBoxLayout*>(w->layout())->addStretch(1);
    return w;
}

// ---- wide: the table ----

namespace {

constexpr int kIconColumn = 34;
constexpr int kDateColumn = 94;
constexpr int kCategoryColumn = 126;
constexpr int kModeColumn = 72;
constexpr int kAmountColumn = 116;
constexpr int kMarkColumn = 28;

QLabel* cell(const QString& value, int width, const QString& style, QWidget* parent,
             Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    QLabel* l = text(value, style, parent);
    if (width > 0) l->setFixedWidth(width);
    l->setAlignment(align);
    return l;
}

} // namespace

QWidget* ExpenseListScreen::buildTable(bool manage) {
    auto* inner = new QWidget;
    auto* outer = new QVBoxLayout(inner);
    outer->setContentsMargins(12, 8, 12, 80);
    auto* table = new QFrame(inner);
    table->setObjectName(QStringLiteral("expenseTable"));
    table->setStyleSheet(QStringLiteral("#expenseTable { background: white; border-radius: 10px; }"));
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    auto* head = new QFrame(table);
    head->setObjectName(QStringLiteral("expenseTableHead"));
    head->setStyleSheet(QStringLiteral("#expenseTableHead { background: %1; border-top-left-radius: 10px;"
                                       " border-top-right-radius: 10px; } QLabel { color: white; font-size: 10px;"
                                       " font-weight: 700; }")
                            .arg(kPurple.name()));
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(0);
    h->addWidget(cell(QString(), kIconColumn, {}, head));
    h->addWidget(cell(QStringLiteral("DATE"), kDateColumn, {}, head));
    h->addWidget(cell(QStringLiteral("CATEGORY"), kCategoryColumn, {}, head));
    h->addWidget(cell(QStringLiteral("DESCRIPTION / VENDOR"), 0, {}, head), 1);
    h->addWidget(cell(QStringLiteral("MODE"), kModeColumn, {}, head));
    h->addWidget(cell(QStringLiteral("AMOUNT"), kAmountColumn, {}, head, Qt::AlignRight | Qt::AlignVCenter));
    h->addWidget(cell(QString(), kMarkColumn, {}, head));
    rows->addWidget(head);

    const std::vector<Expense> list = m_figures.filtered();
    for (int i = 0; i < int(list.size()); ++i) rows->addWidget(tableRow(list[std::size_t(i)], i, manage));

    auto* foot = new QFrame(table);
    foot->setObjectName(QStringLiteral("expenseTableFoot"));
    auto* f = new QHBoxLayout(foot);
    f->setContentsMargins(10, 10, 10, 10);
    f->setSpacing(0);
    const QString bold = QStringLiteral("color: %1; font-weight: 800;").arg(kPurple.name());
    f->addSpacing(kIconColumn + kDateColumn + kCategoryColumn);
    f->addWidget(cell(QStringLiteral("TOTAL"), 0, bold, foot), 1);
    auto* total = cell(ExpenseMoney::money(m_figures.filteredTotal()), kAmountColumn, bold, foot,
                       Qt::AlignRight | Qt::AlignVCenter);
    total->setObjectName(QStringLiteral("expenseTableTotal"));
    f->addWidget(total);
    f->addSpacing(kMarkColumn);
    rows->addWidget(foot);

    outer->addWidget(table);
    outer->addStretch(1);
    return scrolling(inner, m_content);
}

QWidget* ExpenseListScreen::tableRow(const Expense& e, int index, bool manage) {
    const QColor c = expense_glyphs::categoryColour(e.expenseCategory);
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("expenseRow"));
    row->setProperty("expenseId", e.expenseId);
    row->setProperty("opens", manage);
    row->setStyleSheet(index % 2 ? QStringLiteral("#expenseRow { background: #faf7fc; }")
                                 : QStringLiteral("#expenseRow { background: white; }"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(10, 6, 10, 6);
    h->setSpacing(0);
    auto* iconBox = new QWidget(row);
    iconBox->setFixedWidth(kIconColumn);
    auto* iconRow = new QHBoxLayout(iconBox);
    iconRow->setContentsMargins(0, 0, 8, 0);
    iconRow->addWidget(iconSquare(e.expenseCategory, 26, iconBox));
    h->addWidget(iconBox);
    h->addWidget(cell(english().toString(e.expenseDate.date(), QStringLiteral("dd MMM yyyy")), kDateColumn,
                      QStringLiteral("color: %1;").arg(kGrey.name()), row));
    QString category = e.expenseCategory;
    if (e.customCategory) category += QLatin1Char('\n') + *e.customCategory;
    auto* cat = cell(category, kCategoryColumn, QStringLiteral("color: %1; font-weight: 700;").arg(c.name()), row);
    cat->setObjectName(QStringLiteral("category"));
    h->addWidget(cat);
    auto* details = new QWidget(row);
    auto* dv = new QVBoxLayout(details);
    dv->setContentsMargins(0, 0, 6, 0);
    dv->setSpacing(0);
    if (e.description && !e.description->isEmpty()) {
        auto* d = new ElidedLabel(*e.description, details);
        d->setObjectName(QStringLiteral("description"));
        dv->addWidget(d);
    }
    if (e.vendorName && !e.vendorName->isEmpty()) {
        auto* v = new ElidedLabel(*e.vendorName, details);
        v->setObjectName(QStringLiteral("vendor"));
        v->setStyleSheet(QStringLiteral("color: #9e9e9e; font-size: 11px;"));
        dv->addWidget(v);
    }
    h->addWidget(details, 1);
    h->addWidget(cell(expense_glyphs::modeGlyph(e.paymentMode) + QLatin1Char(' ') +
                          ExpenseCategories::modeLabel(e.paymentMode),
                      kModeColumn, QStringLiteral("color: #757575;"), row));
    auto* amount = cell(ExpenseMoney::money(e.amount), kAmountColumn,
                        QStringLiteral("color: %1; font-weight: 700;").arg(c.name()), row, Qt::AlignRight | Qt::AlignVCenter);
    amount->setObjectName(QStringLiteral("amount"));
    h->addWidget(amount);
    h->addSpacing(6);
    QLabel* mark = journalMark(e, QStringLiteral("Journal entry linked"), QStringLiteral("Pending journal sync"), row);
    mark->setFixedWidth(kMarkColumn - 6);
    h->addWidget(mark);
    if (manage) {
        row->setCursor(Qt::PointingHandCursor);
        row->installEventFilter(new CardTap(row, [this, e] { openExpense(e); }));
    }
    return row;
}

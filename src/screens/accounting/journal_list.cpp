// The journal's entries view: the summary strip, the day groups of a narrow screen, the table of a
// wide one, each entry opening to its lines, and the empty and no-results states.

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "screens/accounting/journal_screen.h"
#include "screens/accounting/journal_widgets.h"
#include "services/statements/financial_year.h"
#include "widgets/elided_label.h"

using namespace JournalFigures;
using JournalWidgets::badge;
using JournalWidgets::ExpandTile;
using JournalWidgets::kCredit;
using JournalWidgets::kDebit;
using JournalWidgets::label;

namespace {

const QColor kTeal(0x00695C);

QString rupeeCompact(double amount) { return QStringLiteral("₹") + compact(amount); }

QWidget* statCard(const QString& icon, const QString& value, const QString& caption, const QColor& colour,
                  const QString& name, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }")
                            .arg(name, JournalWidgets::tint(colour, 24)));
    auto* column = new QVBoxLayout(card);
    auto* top = label(icon + QStringLiteral(" ") + caption, QStringLiteral("statCaption"), card,
                      QStringLiteral("font-size: 10px; color: %1;").arg(colour.name()));
    column->addWidget(top);
    auto* v = label(value, QStringLiteral("statValue"), card,
                    QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(colour.name()));
    column->addWidget(v);
    return card;
}

QWidget* stateBox(const QString& name, const QString& icon, const QString& title, const QString& note) {
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* column = new QVBoxLayout(w);
    column->addStretch(1);
    auto* mark = label(icon, QStringLiteral("stateIcon"), w,
                       QStringLiteral("font-size: 32px; background: #e0f2f1; border-radius: 36px;"));
    mark->setFixedSize(72, 72);
    mark->setAlignment(Qt::AlignCenter);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto* t = label(title, QStringLiteral("stateTitle"), w, QStringLiteral("font-size: 16px; font-weight: 700;"));
    t->setAlignment(Qt::AlignCenter);
    column->addWidget(t);
    auto* n = label(note, QStringLiteral("stateNote"), w, QStringLiteral("color: #757575;"));
    n->setAlignment(Qt::AlignCenter);
    column->addWidget(n);
    column->addStretch(1);
    return w;
}

// Account, debit and credit of each line, then the entry's totals.
QWidget* linesTable(const JournalEntry& e, QWidget* parent) {
    auto* table = new QFrame(parent);
    table->setObjectName(QStringLiteral("linesTable"));
    auto* grid = new QGridLayout(table);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 2);
    const auto cell = [&](int row, int column, const QString& text, const QString& name, const QString& style) {
        auto* l = label(text, name, table, QStringLiteral("padding: 4px 8px; ") + style);
        if (column > 0) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, row, column);
    };
    const QString head = QStringLiteral("font-size: 10px; font-weight: 700; background: #eceff1;");
    cell(0, 0, QStringLiteral("Account"), QStringLiteral("linesHead"), head);
    cell(0, 1, QStringLiteral("DEBIT"), QStringLiteral("linesHead"), head + QStringLiteral("color: #2E7D32;"));
    cell(0, 2, QStringLiteral("CREDIT"), QStringLiteral("linesHead"), head + QStringLiteral("color: #C62828;"));
    int row = 1;
    for (const JournalEntryLine& l : e.lines) {
        const QString bg = row % 2 ? QStringLiteral("background: #fafafa;") : QStringLiteral("background: #f1f8f7;");
        cell(row, 0, l.accountName, QStringLiteral("lineAccount"), bg);
        cell(row, 1, l.debitAmount > 0 ? money(l.debitAmount) : QString(), QStringLiteral("lineDebit"),
             bg + QStringLiteral("color: #2E7D32;"));
        cell(row, 2, l.creditAmount > 0 ? money(l.creditAmount) : QString(), QStringLiteral("lineCredit"),
             bg + QStringLiteral("color: #C62828;"));
        ++row;
    }
    const QString total = QStringLiteral("font-weight: 700; background: #e0f2f1;");
    cell(row, 0, QStringLiteral("TOTAL"), QStringLiteral("linesTotalLabel"), total);
    cell(row, 1, money(entryDebit(e)), QStringLiteral("linesTotalDebit"), total + QStringLiteral("color: #2E7D32;"));
    cell(row, 2, money(entryCredit(e)), QStringLiteral("linesTotalCredit"), total + QStringLiteral("color: #C62828;"));
    return table;
}

QWidget* typeChip(const QString& type, QWidget* parent) {
    const TxStyle& s = styleOf(type);
    return badge(glyph(s.icon) + QStringLiteral(" ") + s.shortLabel, colorOf(type), QStringLiteral("typeBadge"), parent);
}

} // namespace

QWidget* JournalScreen::summaryStrip(const std::vector<JournalEntry>& list) {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("summaryStrip"));
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    auto* cards = new QHBoxLayout;
    const double dr = sumDr(list);
    const double cr = sumCr(list);
    cards->addWidget(statCard(QStringLiteral("☰"), QString::number(list.size()), QStringLiteral("Entries"), kTeal,
                              QStringLiteral("entriesCard"), strip),
                     1);
    cards->addWidget(statCard(QStringLiteral("⬇"), rupeeCompact(dr), QStringLiteral("Total Debit"), QColor(0x1565C0),
                              QStringLiteral("debitCard"), strip),
                     2);
    cards->addWidget(statCard(QStringLiteral("⬆"), rupeeCompact(cr), QStringLiteral("Total Credit"),
                              QColor(0x6A1B9A), QStringLiteral("creditCard"), strip),
                     2);
    column->addLayout(cards);
    if (!list.empty()) {
        auto* row = new QHBoxLayout;
        for (const TypeCount& t : topTypes(list)) {
            const TxStyle& s = styleOf(t.type);
            auto* chip = badge(glyph(s.icon) + QStringLiteral(" ") + s.shortLabel + QStringLiteral(": ") +
                                   QString::number(t.count),
                               colorOf(t.type), QStringLiteral("topType"), strip);
            chip->setProperty("type", t.type);
            chip->setAlignment(Qt::AlignCenter);
            row->addWidget(chip, 1);
        }
        const bool balanced = isBalanced(dr, cr);
        row->addWidget(badge(balanced ? QStringLiteral("✓ Balanced") : QStringLiteral("⚠ Unbalanced"),
                             balanced ? kDebit : kCredit, QStringLiteral("balanceBadge"), strip));
        column->addLayout(row);
    }
    return strip;
}

QWidget* JournalScreen::listBody(const std::vector<JournalEntry>& list, bool wide) {
    if (list.empty() && m_entries.empty())
        return stateBox(QStringLiteral("emptyState"), QStringLiteral("📖"), QStringLiteral("No Journal Entries"),
                        QStringLiteral("Transactions create journal entries automatically"));
    if (list.empty())
        return stateBox(QStringLiteral("noResults"), QStringLiteral("⊘"), QStringLiteral("No matching entries"),
                        QStringLiteral("Try a different search or filter"));
    return wide ? wideTable(list) : mobileGrouped(list);
}

QWidget* JournalScreen::mobileGrouped(const std::vector<JournalEntry>& list) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("dayGroups"));
    auto* column = new QVBoxLayout(w);
    for (const Group& day : groupByDate(list, m_filter.newestFirst)) {
        auto* header = new QWidget(w);
        header->setObjectName(QStringLiteral("dayHeader"));
        header->setProperty("dayKey", day.first);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 8, 0, 2);
        const QDate date = QDate::fromString(day.first, Qt::ISODate);
        row->addWidget(badge(FinancialYear::longDay(date), kTeal, QStringLiteral("dayLabel"), header));
        row->addWidget(label(QString::number(day.second.size()) + QStringLiteral(" entries"),
                             QStringLiteral("dayCount"), header, QStringLiteral("color: #757575; font-size: 11px;")));
        row->addStretch(1);
        row->addWidget(label(QStringLiteral("₹") + money(sumDr(day.second)), QStringLiteral("dayDebit"), header,
                             QStringLiteral("font-weight: 700;")));
        column->addWidget(header);
        for (const JournalEntry& e : day.second) column->addWidget(entryCard(e, w));
    }
    column->addStretch(1);
    return w;
}

QWidget* JournalScreen::entryCard(const JournalEntry& e, QWidget* parent) {
    const TxStyle& s = styleOf(e.referenceType);
    const QColor colour = colorOf(e.referenceType);
    auto* head = new QFrame;
    head->setObjectName(QStringLiteral("entryHead"));
    auto* row = new QHBoxLayout(head);
    auto* icon = label(glyph(s.icon), QStringLiteral("entryIcon"), head,
                       QStringLiteral("background: %1; color: %2; border-radius: 8px; font-size: 18px;")
                           .arg(JournalWidgets::tint(colour), colour.name()));
    icon->setFixedSize(42, 42);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    auto* text = new QVBoxLayout;
    auto* narration = new ElidedLabel(e.narration, head);
    narration->setObjectName(QStringLiteral("narration"));
    narration->setStyleSheet(QStringLiteral("font-weight: 600;"));
    text->addWidget(narration);
    auto* meta = new QHBoxLayout;
    meta->addWidget(badge(s.shortLabel, colour, QStringLiteral("typeBadge"), head));
    if (e.referenceId && !e.referenceId->isEmpty())
        meta->addWidget(label(QStringLiteral("#") + shortRef(*e.referenceId), QStringLiteral("reference"), head,
                              QStringLiteral("color: #757575; font-size: 11px;")));
    meta->addWidget(label(QString::number(e.lines.size()) + u'L', QStringLiteral("lineCount"), head,
                          QStringLiteral("color: #757575; font-size: 11px;")));
    meta->addStretch(1);
    text->addLayout(meta);
    row->addLayout(text, 1);
    row->addWidget(label(QStringLiteral("₹") + money(entryDebit(e)), QStringLiteral("entryAmount"), head,
                         QStringLiteral("font-weight: 700; color: %1;").arg(colour.name())));
    auto* card = new ExpandTile(head, [e](QWidget* p) { return linesTable(e, p); }, parent);
    card->setObjectName(QStringLiteral("entryCard"));
    card->setProperty("entryId", e.entryId);
    card->setStyleSheet(QStringLiteral("#entryCard { background: white; border: 1px solid #e0e0e0;"
                                       " border-radius: 10px; }"));
    return card;
}

QWidget* JournalScreen::wideTable(const std::vector<JournalEntry>& list) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("wideTable"));
    auto* column = new QVBoxLayout(w);
    column->setSpacing(2);
    const int stretches[] = {2, 1, 4, 2, 2, 2};
    auto* header = new QFrame(w);
    header->setObjectName(QStringLiteral("wideHeader"));
    header->setStyleSheet(QStringLiteral("#wideHeader { background: #e0f2f1; border-radius: 6px; }"));
    auto* headRow = new QHBoxLayout(header);
    const QStringList heads = {QStringLiteral("Date"),      QStringLiteral("Type"),      QStringLiteral("Narration"),
                               QStringLiteral("Reference"), QStringLiteral("Debit (₹)"), QStringLiteral("Credit (₹)")};
    for (int i = 0; i < heads.size(); ++i) {
        auto* l = label(heads[i], QStringLiteral("wideHead"), header, QStringLiteral("font-weight: 700;"));
        if (i >= 4) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        headRow->addWidget(l, stretches[i]);
    }
    headRow->addSpacing(32);
    column->addWidget(header);
    for (const JournalEntry& e : list) column->addWidget(wideRow(e, w));

    auto* total = new QFrame(w);
    total->setObjectName(QStringLiteral("wideTotal"));
    total->setStyleSheet(QStringLiteral("#wideTotal { background: #e0f2f1; border-radius: 6px; }"));
    auto* totalRow = new QHBoxLayout(total);
    totalRow->addWidget(label(QStringLiteral("TOTAL"), QStringLiteral("wideTotalLabel"), total,
                              QStringLiteral("font-weight: 700;")),
                        9);
    auto* dr = label(money(sumDr(list)), QStringLiteral("wideTotalDebit"), total,
                     QStringLiteral("font-weight: 700; color: #2E7D32;"));
    dr->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRow->addWidget(dr, 2);
    auto* cr = label(money(sumCr(list)), QStringLiteral("wideTotalCredit"), total,
                     QStringLiteral("font-weight: 700; color: #C62828;"));
    cr->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRow->addWidget(cr, 2);
    totalRow->addSpacing(32);
    column->addWidget(total);
    column->addStretch(1);
    return w;
}

QWidget* JournalScreen::wideRow(const JournalEntry& e, QWidget* parent) {
    const QColor colour = colorOf(e.referenceType);
    auto* head = new QFrame;
    head->setObjectName(QStringLiteral("wideRowHead"));
    auto* row = new QHBoxLayout(head);
    row->addWidget(label(FinancialYear::shortDay(e.entryDate.toLocalTime().date()), QStringLiteral("cellDate"), head),
                   2);
    auto* chip = typeChip(e.referenceType, head);
    chip->setStyleSheet(chip->styleSheet() + QStringLiteral(" color: %1;").arg(colour.name()));
    row->addWidget(chip, 1);
    auto* narration = new ElidedLabel(e.narration, head);
    narration->setObjectName(QStringLiteral("cellNarration"));
    row->addWidget(narration, 4);
    row->addWidget(label(e.referenceId && !e.referenceId->isEmpty() ? shortRef(*e.referenceId) : QStringLiteral("—"),
                         QStringLiteral("cellReference"), head),
                   2);
    auto* dr = label(money(entryDebit(e)), QStringLiteral("cellDebit"), head, QStringLiteral("color: #2E7D32;"));
    dr->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(dr, 2);
    auto* cr = label(money(entryCredit(e)), QStringLiteral("cellCredit"), head, QStringLiteral("color: #C62828;"));
    cr->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(cr, 2);
    auto* arrow = label(QStringLiteral("⌄"), QStringLiteral("expandArrow"), head);
    arrow->setFixedWidth(32);
    arrow->setAlignment(Qt::AlignCenter);
    row->addWidget(arrow);
    auto* tile = new ExpandTile(head, [e](QWidget* p) { return linesTable(e, p); }, parent);
    tile->setObjectName(QStringLiteral("wideRow"));
    tile->setProperty("entryId", e.entryId);
    tile->setStyleSheet(QStringLiteral("#wideRow { background: white; border-bottom: 1px solid #eeeeee; }"));
    return tile;
}

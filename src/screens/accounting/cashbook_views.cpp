// The cashbook's views: the summary strip and chips, the table and the cards with their running
// balances, and the periodic table of months, quarters or years.

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "screens/accounting/cashbook_screen.h"
#include "screens/accounting/journal_widgets.h"
#include "screens/accounting/trial_balance_style.h"
#include "services/statements/statement_format.h"

using JournalWidgets::ExpandTile;
using JournalWidgets::label;
using JournalWidgets::tint;
using StatementFormat::amount;

namespace {

const QColor kGreen(0x2E7D32);
const QColor kBlue(0x1565C0);
const QColor kRed(0xC62828);
const QColor kOrange(0xE65100);
const QColor kTeal(0x006064);
const QString kMinus = QStringLiteral("−"); // U+2212
constexpr int kFillSteps = 1000;

QString compact(double x) { return StatementFormat::compactAmount(x, StatementFormat::CompactSign::Drop); }
QString shortDay(const QDateTime& d) { return FinancialYear::shortDay(d.date()); }

QString colourStyle(const QColor& c, bool bold = false) {
    return QStringLiteral("color: %1;%2").arg(c.name(), bold ? QStringLiteral(" font-weight: 700;") : QString());
}

QString change(double x) {
    return (x >= 0 ? QStringLiteral("+₹") : kMinus + QStringLiteral("₹")) + compact(x);
}

QString cardStyle(const QString& name) {
    return QStringLiteral("#%1 { background: white; border: 1px solid #e0e0e0; border-radius: 10px; }").arg(name);
}

QString quarterOf(const QString& label) {
    for (const char* q : {"Q1", "Q2", "Q3"})
        if (label.startsWith(QLatin1String(q))) return QString::fromLatin1(q);
    return QStringLiteral("Q4");
}

QLabel* cell(const QString& text, const QString& name, QWidget* parent, const QColor& colour, int width,
             bool bold = false) {
    auto* l = label(text, name, parent, colourStyle(colour, bold));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (width > 0) l->setFixedWidth(width);
    return l;
}

QString present(double v) { return v > 0 ? amount(v) : QString(); }

// The card's mark of what raised the entry; the journal's other kinds are manual ones here.
QString typeIcon(const std::optional<QString>& refType) {
    const QString t = refType.value_or(QString());
    if (t == QLatin1String("invoice")) return QStringLiteral("🏪");
    if (t == QLatin1String("purchase")) return QStringLiteral("🛒");
    if (t == QLatin1String("salesReturn") || t == QLatin1String("purchaseReturn")) return QStringLiteral("↩");
    if (t == QLatin1String("expense")) return QStringLiteral("🧾");
    if (t == QLatin1String("wage")) return QStringLiteral("👥");
    if (t == QLatin1String("contra")) return QStringLiteral("⇄");
    return QStringLiteral("📝");
}

} // namespace

// ---- the strip and the chips ----

QWidget* CashbookScreen::summaryStrip() {
    const Cashbook& b = m_book;
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("summaryStrip"));
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    auto* balances = new QHBoxLayout;
    for (const auto& [icon, title, closing, opening, colour, name] :
         {std::tuple{QStringLiteral("💵"), QStringLiteral("Cash in Hand"), b.closingCash(), b.openingCash(), kGreen,
                     QStringLiteral("cashCard")},
          std::tuple{QStringLiteral("🏦"), QStringLiteral("Bank Account"), b.closingBank(), b.openingBank(), kBlue,
                     QStringLiteral("bankCard")}}) {
        auto* card = new QFrame(strip);
        card->setObjectName(name);
        card->setStyleSheet(cardStyle(name));
        auto* c = new QVBoxLayout(card);
        c->addWidget(label(icon + QStringLiteral(" ") + title, QStringLiteral("balanceTitle"), card, colourStyle(colour, true)));
        c->addWidget(label(QStringLiteral("₹") + compact(closing), QStringLiteral("balanceValue"), card,
                           colourStyle(colour, true) + QStringLiteral(" font-size: 16px;")));
        auto* under = new QHBoxLayout;
        under->addWidget(label(QStringLiteral("Opened: ₹") + compact(opening), QStringLiteral("balanceOpened"), card,
                               QStringLiteral("color: #757575;")));
        const double moved = closing - opening;
        under->addWidget(label(change(moved), QStringLiteral("changePill"), card,
                               QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 1px 6px;")
                                   .arg(tint(moved >= 0 ? kGreen : kRed), (moved >= 0 ? kGreen : kRed).name())));
        under->addStretch(1);
        c->addLayout(under);
        balances->addWidget(card, 1);
    }
    column->addLayout(balances);
    auto* flows = new QHBoxLayout;
    const double d = b.totalReceipts() - b.totalPayments();
    for (const auto& [icon, caption, value, colour, name] :
         {std::tuple{QStringLiteral("⬇"), QStringLiteral("Total Receipts"), b.totalReceipts(), kGreen,
                     QStringLiteral("receiptsCard")},
          std::tuple{QStringLiteral("⬆"), QStringLiteral("Total Payments"), b.totalPayments(), kRed,
                     QStringLiteral("paymentsCard")},
          std::tuple{d >= 0 ? QStringLiteral("↗") : QStringLiteral("↘"),
                     d >= 0 ? QStringLiteral("Net Inflow") : QStringLiteral("Net Outflow"), d, d >= 0 ? kGreen : kRed,
                     QStringLiteral("netCard")}}) {
        auto* card = new QFrame(strip);
        card->setObjectName(name);
        card->setStyleSheet(cardStyle(name));
        auto* c = new QVBoxLayout(card);
        c->addWidget(label(icon + QStringLiteral(" ") + caption, QStringLiteral("flowLabel"), card,
                           QStringLiteral("color: #616161;")));
        c->addWidget(label(compact(value), QStringLiteral("flowValue"), card, colourStyle(colour, true)));
        flows->addWidget(card, 1);
    }
    auto* count = new QFrame(strip);
    count->setObjectName(QStringLiteral("countCard"));
    count->setStyleSheet(cardStyle(QStringLiteral("countCard")));
    auto* c = new QVBoxLayout(count);
    c->addWidget(label(QStringLiteral("Entries"), QStringLiteral("countLabel"), count, colourStyle(kTeal)));
    c->addWidget(label(QString::number(b.entries().size()), QStringLiteral("countValue"), count, colourStyle(kTeal, true)));
    flows->addWidget(count);
    column->addLayout(flows);
    return strip;
}

void CashbookScreen::renderChips() {
    const std::tuple<CashbookFilter, QString, QColor> list[] = {
        {CashbookFilter::All, QStringLiteral("All"), kTeal},
        {CashbookFilter::Receipts, QStringLiteral("Receipts"), kGreen},
        {CashbookFilter::Payments, QStringLiteral("Payments"), kRed},
        {CashbookFilter::Contra, QStringLiteral("Contra"), kOrange}};
    for (size_t i = 0; i < m_chips.size(); ++i) {
        const auto& [f, name, colour] = list[i];
        const bool on = f == m_filter;
        m_chips[i]->setText(name + QStringLiteral(" (") + QString::number(m_book.count(f)) + QStringLiteral(")"));
        m_chips[i]->setStyleSheet(
            on ? QStringLiteral("background: %1; color: white; border: 1px solid %1; border-radius: 12px; padding: 4px 10px;")
                     .arg(colour.name())
               : QStringLiteral("background: white; color: #455A64; border: 1px solid #CFD8DC; border-radius: 12px;"
                                " padding: 4px 10px;"));
    }
}

QWidget* CashbookScreen::emptyBody(const QString& icon, const QString& title, const QString& hint) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(w);
    column->addStretch(1);
    column->addWidget(label(icon, QStringLiteral("emptyIcon"), w, QStringLiteral("font-size: 40px;")), 0, Qt::AlignHCenter);
    column->addWidget(label(title, QStringLiteral("emptyTitle"), w, QStringLiteral("font-weight: 700;")), 0,
                      Qt::AlignHCenter);
    if (!hint.isEmpty()) {
        auto* h = label(hint, QStringLiteral("emptyHint"), w, QStringLiteral("color: #757575;"));
        h->setAlignment(Qt::AlignCenter);
        column->addWidget(h, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return w;
}

// ---- the table (wide) and the cards (narrow) ----

QWidget* CashbookScreen::desktopTable(const std::vector<Row>& rows) {
    const bool balances = showsBalances();
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("desktopTable"));
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(1);
    const auto line = [table](const QString& name, const QString& style) {
        auto* w = new QFrame(table);
        w->setObjectName(name);
        if (!style.isEmpty()) w->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(name, style));
        auto* r = new QHBoxLayout(w);
        r->setContentsMargins(6, 4, 6, 4);
        return std::pair{w, r};
    };
    auto [header, h] = line(QStringLiteral("tableHeader"), QStringLiteral("background: %1;").arg(kTeal.name()));
    const auto head = [&h, header = header](const QString& text, int width, const QString& colour) {
        auto* l = label(text, QStringLiteral("headerCell"), header, QStringLiteral("color: %1; font-weight: 700;").arg(colour));
        if (width > 0) {
            l->setFixedWidth(width);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(l);
        } else {
            h->addWidget(l, width == 0 ? 1 : 0);
        }
    };
    h->addWidget(label(QStringLiteral("Date"), QStringLiteral("headerCell"), header, QStringLiteral("color: white;")));
    h->itemAt(0)->widget()->setFixedWidth(80);
    auto* typeHead = label(QStringLiteral("Type"), QStringLiteral("headerCell"), header, QStringLiteral("color: white;"));
    typeHead->setFixedWidth(72);
    h->addWidget(typeHead);
    head(QStringLiteral("Particulars"), 0, QStringLiteral("white"));
    head(QStringLiteral("Cash In"), 88, QStringLiteral("#A5D6A7"));
    head(QStringLiteral("Bank In"), 88, QStringLiteral("#90CAF9"));
    head(QStringLiteral("Cash Out"), 88, QStringLiteral("#FFCC80"));
    head(QStringLiteral("Bank Out"), 88, QStringLiteral("#EF9A9A"));
    if (balances) {
        head(QStringLiteral("Cash Bal"), 90, QStringLiteral("#80CBC4"));
        head(QStringLiteral("Bank Bal"), 90, QStringLiteral("#80DEEA"));
    }
    column->addWidget(header);

    const Cashbook& b = m_book;
    auto [opening, o] = line(QStringLiteral("openingRow"), QStringLiteral("background: %1;").arg(tint(kTeal, 25)));
    auto* date = label(shortDay(m_from), QStringLiteral("dateCell"), opening);
    date->setFixedWidth(80);
    o->addWidget(date);
    auto* bf = JournalWidgets::badge(QStringLiteral("B/F"), kTeal, QStringLiteral("typeBadge"), opening);
    bf->setFixedWidth(72);
    o->addWidget(bf);
    o->addWidget(label(QStringLiteral("Opening Balance"), QStringLiteral("particulars"), opening,
                       QStringLiteral("font-weight: 700;")),
                 1);
    o->addWidget(cell(present(b.openingCash()), QStringLiteral("cashInCell"), opening, kGreen, 88));
    o->addWidget(cell(present(b.openingBank()), QStringLiteral("bankInCell"), opening, kBlue, 88));
    o->addWidget(cell(present(-b.openingCash()), QStringLiteral("cashOutCell"), opening, kOrange, 88));
    o->addWidget(cell(present(-b.openingBank()), QStringLiteral("bankOutCell"), opening, kOrange, 88));
    if (balances) {
        o->addWidget(cell(amount(b.openingCash()), QStringLiteral("cashBalCell"), opening,
                          b.openingCash() < 0 ? kRed : kGreen, 90));
        o->addWidget(cell(amount(b.openingBank()), QStringLiteral("bankBalCell"), opening,
                          b.openingBank() < 0 ? kRed : kBlue, 90));
    }
    column->addWidget(opening);

    double cashIn = 0, bankIn = 0, cashOut = 0, bankOut = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const CashbookEntry& e = r.entry;
        cashIn += e.cashDr;
        bankIn += e.bankDr;
        cashOut += e.cashCr;
        bankOut += e.bankCr;
        const QColor accent = QColor::fromRgba(e.accent());
        auto [row, l] = line(QStringLiteral("entryRow"),
                             QStringLiteral("border-left: 3px solid %1; background: %2;")
                                 .arg(accent.name(), i % 2 ? tint(kTeal, 10) : QStringLiteral("white")));
        row->setProperty("narration", e.narration);
        auto* d = label(shortDay(e.date), QStringLiteral("dateCell"), row);
        d->setFixedWidth(80);
        l->addWidget(d);
        auto* type = JournalWidgets::badge(e.typeLabel(), accent, QStringLiteral("typeBadge"), row);
        type->setFixedWidth(72);
        l->addWidget(type);
        auto* particulars = new QVBoxLayout;
        auto* narration = label(e.narration, QStringLiteral("particulars"), row);
        narration->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        particulars->addWidget(narration);
        if (!e.counterAccounts.isEmpty())
            particulars->addWidget(label(e.counterAccounts.join(QStringLiteral(" · ")), QStringLiteral("counterAccounts"),
                                         row, QStringLiteral("color: #757575; font-size: 10px;")));
        l->addLayout(particulars, 1);
        l->addWidget(cell(present(e.cashDr), QStringLiteral("cashInCell"), row, kGreen, 88));
        l->addWidget(cell(present(e.bankDr), QStringLiteral("bankInCell"), row, kBlue, 88));
        l->addWidget(cell(present(e.cashCr), QStringLiteral("cashOutCell"), row, kOrange, 88));
        l->addWidget(cell(present(e.bankCr), QStringLiteral("bankOutCell"), row, kRed, 88));
        if (balances) {
            l->addWidget(cell(amount(r.cash), QStringLiteral("cashBalCell"), row, r.cash < 0 ? kRed : kGreen, 90));
            l->addWidget(cell(amount(r.bank), QStringLiteral("bankBalCell"), row, r.bank < 0 ? kRed : kBlue, 90));
        }
        column->addWidget(row);
    }

    auto [totals, t] = line(QStringLiteral("totalsRow"), QStringLiteral("background: %1;").arg(kTeal.name()));
    t->addSpacing(80 + 72 + 12);
    t->addWidget(label(QStringLiteral("PERIOD TOTAL  ·  ") + QString::number(rows.size()) + QStringLiteral(" entries"),
                       QStringLiteral("totalsLabel"), totals, QStringLiteral("color: white; font-weight: 700;")),
                 1);
    for (const auto& [v, name] : {std::pair{cashIn, QStringLiteral("cashInTotal")}, std::pair{bankIn, QStringLiteral("bankInTotal")},
                                  std::pair{cashOut, QStringLiteral("cashOutTotal")},
                                  std::pair{bankOut, QStringLiteral("bankOutTotal")}})
        t->addWidget(cell(amount(v), name, totals, Qt::white, 88, true));
    if (balances) {
        t->addWidget(cell(amount(b.closingCash()), QStringLiteral("cashBalTotal"), totals,
                          b.closingCash() < 0 ? QColor(0xFFCDD2) : QColor(Qt::white), 90, true));
        t->addWidget(cell(amount(b.closingBank()), QStringLiteral("bankBalTotal"), totals,
                          b.closingBank() < 0 ? QColor(0xFFCDD2) : QColor(Qt::white), 90, true));
    }
    column->addWidget(totals);
    column->addStretch(1);
    return table;
}

QWidget* CashbookScreen::cardList(const std::vector<Row>& rows) {
    const Cashbook& b = m_book;
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("cardList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(12, 4, 12, 12);
    auto* opening = new QFrame(list);
    opening->setObjectName(QStringLiteral("openingCard"));
    opening->setStyleSheet(QStringLiteral("#openingCard { background: %1; border-radius: 10px; }").arg(tint(kTeal, 25)));
    auto* o = new QHBoxLayout(opening);
    o->addWidget(label(QStringLiteral("👛"), QStringLiteral("openingIcon"), opening));
    o->addWidget(label(QStringLiteral("Opening Balance (b/f)"), QStringLiteral("openingTitle"), opening,
                       colourStyle(kTeal, true)),
                 1);
    auto* pills = new QVBoxLayout;
    if (std::abs(b.openingCash()) > 0)
        pills->addWidget(label(QStringLiteral("Cash ₹") + amount(std::abs(b.openingCash())), QStringLiteral("openingCash"),
                               opening, colourStyle(kGreen, true)));
    if (std::abs(b.openingBank()) > 0)
        pills->addWidget(label(QStringLiteral("Bank ₹") + amount(std::abs(b.openingBank())), QStringLiteral("openingBank"),
                               opening, colourStyle(kBlue, true)));
    o->addLayout(pills);
    column->addWidget(opening);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const CashbookEntry& e = r.entry;
        const QColor accent = QColor::fromRgba(e.accent());
        auto* card = new QFrame(list);
        card->setObjectName(QStringLiteral("entryCard"));
        card->setProperty("narration", e.narration);
        card->setStyleSheet(QStringLiteral("#entryCard { border: 1px solid %1; border-left: 4px solid %2;"
                                           " border-radius: 8px; background: %3; }")
                                .arg(tint(accent, 60), accent.name(), i % 2 ? tint(kTeal, 10) : QStringLiteral("white")));
        auto* row = new QHBoxLayout(card);
        row->addWidget(label(typeIcon(e.refType), QStringLiteral("typeIcon"), card, colourStyle(accent)));
        auto* middle = new QVBoxLayout;
        auto* top = new QHBoxLayout;
        top->addWidget(JournalWidgets::badge(e.typeLabel(), accent, QStringLiteral("typeBadge"), card));
        top->addWidget(label(shortDay(e.date), QStringLiteral("dateCell"), card, QStringLiteral("color: #757575;")));
        top->addStretch(1);
        middle->addLayout(top);
        auto* narration = label(e.narration, QStringLiteral("particulars"), card);
        narration->setWordWrap(true);
        middle->addWidget(narration);
        if (!e.counterAccounts.isEmpty())
            middle->addWidget(label(e.counterAccounts.join(QStringLiteral(" · ")), QStringLiteral("counterAccounts"), card,
                                    QStringLiteral("color: #757575; font-size: 10px;")));
        auto* badges = new QHBoxLayout;
        if (e.cashDr > 0 || e.cashCr > 0)
            badges->addWidget(JournalWidgets::badge(QStringLiteral("Cash"), kGreen, QStringLiteral("instrBadge"), card));
        if (e.bankDr > 0 || e.bankCr > 0)
            badges->addWidget(JournalWidgets::badge(QStringLiteral("Bank"), kBlue, QStringLiteral("instrBadge"), card));
        if (e.isContra)
            badges->addWidget(JournalWidgets::badge(QStringLiteral("Contra"), kOrange, QStringLiteral("instrBadge"), card));
        badges->addStretch(1);
        middle->addLayout(badges);
        row->addLayout(middle, 1);
        auto* right = new QVBoxLayout;
        const double in = e.cashDr + e.bankDr;
        const double out = e.cashCr + e.bankCr;
        if (in > 0)
            right->addWidget(label(QStringLiteral("+₹") + compact(in), QStringLiteral("inAmount"), card,
                                   colourStyle(kGreen, true)),
                             0, Qt::AlignRight);
        if (out > 0)
            right->addWidget(label(kMinus + QStringLiteral("₹") + compact(out), QStringLiteral("outAmount"), card,
                                   colourStyle(kRed, true)),
                             0, Qt::AlignRight);
        if (showsBalances()) {
            if (r.cash != 0)
                right->addWidget(label(QStringLiteral("C:₹") + compact(r.cash), QStringLiteral("runningCash"), card,
                                       QStringLiteral("color: #757575;")),
                                 0, Qt::AlignRight);
            if (r.bank != 0)
                right->addWidget(label(QStringLiteral("B:₹") + compact(r.bank), QStringLiteral("runningBank"), card,
                                       QStringLiteral("color: #757575;")),
                                 0, Qt::AlignRight);
        }
        row->addLayout(right);
        column->addWidget(card);
    }
    column->addStretch(1);
    return list;
}

// ---- the periodic views ----

QWidget* CashbookScreen::periodicBody() {
    const std::vector<CashbookPeriod> periods = m_book.periods(cutOf(m_mode));
    if (periods.empty()) {
        QWidget* w = emptyBody(QStringLiteral("📊"), QStringLiteral("No data in selected range"), QString());
        auto* reload = new QPushButton(QStringLiteral("Reload"), w);
        reload->setObjectName(QStringLiteral("reloadButton"));
        reload->setFlat(true);
        connect(reload, &QPushButton::clicked, this, &CashbookScreen::load);
        static_cast<QVBoxLayout*>(w->layout())->insertWidget(3, reload, 0, Qt::AlignHCenter);
        return w;
    }
    const Cashbook& b = m_book;
    const double opening = b.openingCash() + b.openingBank();
    const double receipts = b.totalReceipts();
    const double payments = b.totalPayments();
    const double closing = b.closingCash() + b.closingBank();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("periodicBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 8, 12, 12);

    auto* banner = new QFrame(body);
    banner->setObjectName(QStringLiteral("periodicBanner"));
    banner->setStyleSheet(
        QStringLiteral("#periodicBanner { background: %1; border-radius: 12px; } #periodicBanner QLabel { color: white; }")
            .arg(receipts - payments >= 0
                     ? QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #004D40, stop:1 #006064)")
                     : QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #37474F, stop:1 #546E7A)")));
    auto* bannerRow = new QHBoxLayout(banner);
    auto* left = new QVBoxLayout;
    left->addWidget(label(QStringLiteral("Period Summary"), QStringLiteral("bannerTitle"), banner,
                          QStringLiteral("font-weight: 700;")));
    left->addWidget(label(FinancialYear::longDay(m_from.date()) + QStringLiteral(" – ") + FinancialYear::longDay(m_to.date()),
                          QStringLiteral("bannerPeriod"), banner));
    auto* pills = new QHBoxLayout;
    const QString pill = QStringLiteral("background: rgba(255,255,255,50); border-radius: 9px; padding: 2px 8px;");
    pills->addWidget(label(QString::number(periods.size()) + QStringLiteral(" Periods"), QStringLiteral("bannerCount"),
                           banner, pill));
    pills->addWidget(label(QString::number(b.entries().size()) + QStringLiteral(" Transactions"),
                           QStringLiteral("bannerEntries"), banner, pill));
    pills->addStretch(1);
    left->addLayout(pills);
    bannerRow->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    for (const auto& [caption, value] :
         {std::pair{QStringLiteral("Opening"), QStringLiteral("₹") + compact(opening)},
          std::pair{QStringLiteral("Receipts"), QStringLiteral("+₹") + compact(receipts)},
          std::pair{QStringLiteral("Payments"), kMinus + QStringLiteral("₹") + compact(payments)},
          std::pair{QStringLiteral("Closing"), QStringLiteral("₹") + compact(closing)}})
        right->addWidget(label(caption + QStringLiteral(": ") + value, QStringLiteral("bannerLine"), banner), 0,
                         Qt::AlignRight);
    bannerRow->addLayout(right);
    column->addWidget(banner);

    auto* header = new QFrame(body);
    header->setObjectName(QStringLiteral("periodicHeader"));
    header->setStyleSheet(QStringLiteral("#periodicHeader { background: %1; border-radius: 6px; }"
                                         " #periodicHeader QLabel { color: white; font-weight: 700; }")
                              .arg(kTeal.name()));
    auto* h = new QHBoxLayout(header);
    for (const char* text : {"Period", "Opening", "Receipts", "Payments", "Closing"})
        h->addWidget(label(QString::fromUtf8(text), QStringLiteral("headerCell"), header), 1);
    h->addSpacing(24);
    column->addWidget(header);

    // A month's bar is its money in against the busiest month's; the 0.001 keeps a range without
    // receipts at empty bars rather than a division by nothing.
    double most = 0;
    for (const CashbookPeriod& p : periods) most = std::max(most, p.cashIn + p.bankIn);
    for (size_t i = 0; i < periods.size(); ++i) {
        const CashbookPeriod& p = periods[i];
        const QColor colour =
            viewMode() == ViewMode::quarterly ? TrialBalanceStyle::quarterColour(quarterOf(p.label)) : kTeal;
        auto* heading = new QWidget;
        heading->setObjectName(QStringLiteral("periodHeading"));
        auto* r = new QHBoxLayout(heading);
        auto* names = new QVBoxLayout;
        names->addWidget(label(p.label, QStringLiteral("periodLabel"), heading, colourStyle(colour, true)));
        names->addWidget(label(QString::number(p.count) + QStringLiteral(" entries"), QStringLiteral("periodCount"),
                               heading, QStringLiteral("color: #9e9e9e; font-size: 10px;")));
        if (viewMode() == ViewMode::monthly) {
            auto* fill = new QProgressBar(heading);
            fill->setObjectName(QStringLiteral("fillBar"));
            fill->setRange(0, kFillSteps);
            fill->setValue(int(std::lround((p.cashIn + p.bankIn) / (most + 0.001) * kFillSteps)));
            fill->setTextVisible(false);
            fill->setFixedHeight(3);
            names->addWidget(fill);
        }
        r->addLayout(names, 1);
        const double in = p.cashIn + p.bankIn;
        const double out = p.cashOut + p.bankOut;
        for (const auto& [text, c] :
             {std::pair{QStringLiteral("₹") + compact(p.openingCash + p.openingBank), QColor(0x263238)},
              std::pair{QStringLiteral("+₹") + compact(in), kGreen},
              std::pair{kMinus + QStringLiteral("₹") + compact(out), kRed},
              std::pair{QStringLiteral("₹") + compact(p.closingTotal()), p.closingTotal() >= 0 ? kTeal : kRed}})
            r->addWidget(label(text, QStringLiteral("periodCell"), heading, colourStyle(c, true)), 1);
        r->addWidget(label(p.netFlow() >= 0 ? QStringLiteral("↗") : QStringLiteral("↘"), QStringLiteral("trendIcon"),
                           heading, colourStyle(p.netFlow() >= 0 ? kGreen : kRed)));
        auto* tile = new ExpandTile(
            heading,
            [p](QWidget* owner) {
                auto* detail = new QWidget(owner);
                detail->setObjectName(QStringLiteral("periodDetail"));
                auto* c = new QVBoxLayout(detail);
                for (const auto& [title, colour, open, in, out] :
                     {std::tuple{QStringLiteral("Cash in Hand"), kGreen, p.openingCash, p.cashIn, p.cashOut},
                      std::tuple{QStringLiteral("Bank Account"), kBlue, p.openingBank, p.bankIn, p.bankOut}}) {
                    auto* line = new QHBoxLayout;
                    line->addWidget(label(title, QStringLiteral("detailTitle"), detail, colourStyle(colour, true)), 1);
                    for (const auto& [caption, value, tone] :
                         {std::tuple{QStringLiteral("Open"), open, colour}, std::tuple{QStringLiteral("+Rcpt"), in, kGreen},
                          std::tuple{kMinus + QStringLiteral("Paid"), out, kRed},
                          std::tuple{QStringLiteral("Close"), open + in - out, colour}})
                        line->addWidget(label(caption + u'\n' + QStringLiteral("₹") + compact(value),
                                              QStringLiteral("miniStat"), detail,
                                              colourStyle(value < 0 ? kRed : tone)));
                    c->addLayout(line);
                }
                auto* divider = new QFrame(detail);
                divider->setFrameShape(QFrame::HLine);
                c->addWidget(divider);
                c->addWidget(label(QStringLiteral("Net Cash Flow  ") + change(p.netFlow()), QStringLiteral("netFlow"),
                                   detail, colourStyle(p.netFlow() >= 0 ? kGreen : kRed, true)));
                return detail;
            },
            body);
        tile->setObjectName(QStringLiteral("periodRow"));
        tile->setProperty("label", p.label);
        tile->setProperty("accent", colour.name());
        const QColor outline = i % 2 == 0 ? QColor(0xE0F2F1) : QColor(colour.red(), colour.green(), colour.blue(), 51);
        tile->setStyleSheet(QStringLiteral("QFrame#periodRow { border: 1px solid %1; border-radius: 8px; }")
                                .arg(outline.name(QColor::HexArgb)));
        column->addWidget(tile);
    }
    auto* total = new QFrame(body);
    total->setObjectName(QStringLiteral("periodicTotals"));
    total->setStyleSheet(QStringLiteral("#periodicTotals { background: %1; border-radius: 6px; }").arg(tint(kTeal, 30)));
    auto* t = new QHBoxLayout(total);
    t->addWidget(label(QStringLiteral("GRAND TOTAL"), QStringLiteral("grandLabel"), total, QStringLiteral("font-weight: 700;")),
                 1);
    for (const auto& [text, c] : {std::pair{QStringLiteral("₹") + compact(opening), QColor(0x263238)},
                                  std::pair{QStringLiteral("+₹") + compact(receipts), kGreen},
                                  std::pair{kMinus + QStringLiteral("₹") + compact(payments), kRed},
                                  std::pair{QStringLiteral("₹") + compact(closing), closing >= 0 ? kTeal : kRed}})
        t->addWidget(label(text, QStringLiteral("grandCell"), total, colourStyle(c, true)), 1);
    t->addSpacing(24);
    column->addWidget(total);
    column->addStretch(1);
    return body;
}

#include "screens/ledger/ledger_rows.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <utility>

#include "screens/ledger/ledger_style.h"
#include "utils/date_forms.h"
#include "widgets/app_theme.h"
#include "widgets/card_tap.h"

namespace {

QString clockTime(const QDateTime& at) { return QLocale(QLocale::English).toString(at, QStringLiteral("hh:mm AP")); }

QLabel* text(const QString& value, QWidget* parent, const QString& style = {}) {
    auto* l = new QLabel(value, parent);
    l->setTextFormat(Qt::PlainText);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// Money the way a row shows it: bold in its side's colour.
const QString& sideStyle(bool debit) {
    static const QString dr = QStringLiteral("color: %1; font-weight: 700;").arg(LedgerStyle::sideColour(true).name());
    static const QString cr = QStringLiteral("color: %1; font-weight: 700;").arg(LedgerStyle::sideColour(false).name());
    return debit ? dr : cr;
}

QWidget* syncMark(bool synced, QWidget* parent) {
    static const QString done = AppTheme::css(u"color: @success;");
    static const QString pending = AppTheme::css(u"color: @warning;");
    QLabel* mark = text(synced ? QStringLiteral("☁✓") : QStringLiteral("⇪"), parent, synced ? done : pending);
    mark->setToolTip(synced ? QStringLiteral("Synced") : QStringLiteral("Pending sync"));
    return mark;
}

} // namespace

namespace LedgerRows {

QWidget* tableHead(QWidget* parent) {
    auto* head = new QWidget(parent);
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(12, 0, 12, 0);
    h->addSpacing(28);
    const std::pair<const char*, int> columns[] = {{"DATE", 20},      {"PARTY", 26}, {"TYPE", 16},
                                                   {"REFERENCE", 18}, {"MODE", 14},  {"DEBIT (−)", 18},
                                                   {"CREDIT (+)", 18}};
    for (const auto& [caption, stretch] : columns) {
        const QString title = QString::fromUtf8(caption);
        QLabel* c = text(title, head, LedgerStyle::caption(10));
        if (title.startsWith(QLatin1String("DEBIT")) || title.startsWith(QLatin1String("CREDIT")))
            c->setAlignment(Qt::AlignRight);
        h->addWidget(c, stretch);
    }
    h->addSpacing(24);
    return head;
}

QWidget* tableRow(const FinancialTransaction& t, QWidget* parent, std::function<void()> open) {
    const LedgerStyle::TypeMeta meta = LedgerStyle::typeMeta(t.type);
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("ledgerRow"));
    row->setStyleSheet(LedgerStyle::card(row->objectName(), 6, meta.color));
    auto* h = new QHBoxLayout(row);
    h->addWidget(text(meta.icon, row, QStringLiteral("color: %1;").arg(meta.color.name())));
    auto* date = new QVBoxLayout;
    date->addWidget(text(DateForms::day(t.date), row, QStringLiteral("font-weight: 600;")));
    date->addWidget(text(clockTime(t.date), row, LedgerStyle::mutedLine()));
    h->addLayout(date, 20);
    auto* party = new QVBoxLayout;
    party->addWidget(text(t.entityName, row, QStringLiteral("font-weight: 600;")));
    party->addWidget(text(LedgerStyle::entityLabel(t.entityType), row, LedgerStyle::mutedLine()));
    h->addLayout(party, 26);
    h->addWidget(
        text(meta.label, row, QStringLiteral("color: %1; font-weight: 700; font-size: 11px;").arg(meta.color.name())),
        16);
    const bool hasReference = t.referenceNo.has_value();
    h->addWidget(
        text(hasReference ? *t.referenceNo : QStringLiteral("—"), row, QStringLiteral("font-family: monospace;")), 18);
    h->addWidget(text(t.paymentMode.isEmpty()
                          ? QStringLiteral("—")
                          : LedgerStyle::payModeGlyph(t.paymentMode) + QStringLiteral(" ") + t.paymentMode,
                      row),
                 14);
    QLabel* debit = text(t.debitAmount > 0 ? LedgerStyle::money(t.debitAmount) : QStringLiteral("—"), row,
                         t.debitAmount > 0 ? sideStyle(true) : QString());
    debit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(debit, 18);
    QLabel* credit = text(t.creditAmount > 0 ? LedgerStyle::money(t.creditAmount) : QStringLiteral("—"), row,
                          t.creditAmount > 0 ? sideStyle(false) : QString());
    credit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(credit, 18);
    h->addWidget(syncMark(t.isSynced, row));
    row->installEventFilter(new CardTap(row, std::move(open)));
    return row;
}

QWidget* cardRow(const FinancialTransaction& t, QWidget* parent, std::function<void()> open) {
    const LedgerStyle::TypeMeta meta = LedgerStyle::typeMeta(t.type);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("ledgerCard"));
    card->setStyleSheet(LedgerStyle::card(card->objectName(), 8, meta.color));
    auto* v = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    top->addWidget(text(meta.icon, card, QStringLiteral("color: %1;").arg(meta.color.name())));
    auto* names = new QVBoxLayout;
    names->addWidget(text(t.entityName, card, QStringLiteral("font-weight: 700;")));
    auto* tags = new QHBoxLayout;
    tags->addWidget(
        text(meta.label, card, QStringLiteral("color: %1; font-weight: 700; font-size: 11px;").arg(meta.color.name())));
    if (!t.paymentMode.isEmpty())
        tags->addWidget(text(LedgerStyle::payModeGlyph(t.paymentMode) + QStringLiteral(" ") + t.paymentMode, card,
                             QStringLiteral("font-size: 11px;")));
    tags->addStretch(1);
    names->addLayout(tags);
    top->addLayout(names, 1);
    const bool debit = t.debitAmount > 0;
    auto* amount = new QVBoxLayout;
    amount->addWidget(text(LedgerStyle::money(debit ? t.debitAmount : t.creditAmount), card,
                           QStringLiteral("font-weight: 800; color: %1;").arg(LedgerStyle::sideColour(debit).name())),
                      0, Qt::AlignRight);
    amount->addWidget(text(debit ? QStringLiteral("DEBIT −") : QStringLiteral("CREDIT +"), card,
                           QStringLiteral("font-size: 10px; font-weight: 700;")),
                      0, Qt::AlignRight);
    top->addLayout(amount);
    v->addLayout(top);
    auto* line = new QFrame(card);
    line->setFrameShape(QFrame::HLine);
    v->addWidget(line);
    auto* foot = new QHBoxLayout;
    QString when = DateForms::day(t.date) + QStringLiteral(" · ") + clockTime(t.date);
    if (t.referenceNo && !t.referenceNo->isEmpty()) when += QStringLiteral("  ·  🏷 ") + *t.referenceNo;
    foot->addWidget(text(when, card, LedgerStyle::mutedLine()), 1);
    foot->addWidget(syncMark(t.isSynced, card));
    v->addLayout(foot);
    if (!t.description.isEmpty()) {
        static const QString note = AppTheme::css(u"font-style: italic; color: @inkMuted;");
        QLabel* d = text(t.description, card, note);
        d->setMaximumHeight(d->fontMetrics().height() + 2);
        v->addWidget(d);
    }
    card->installEventFilter(new CardTap(card, std::move(open)));
    return card;
}

} // namespace LedgerRows

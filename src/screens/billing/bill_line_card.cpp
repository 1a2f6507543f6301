/*
 * Lays out one bill line as a card: the description on the left, the figures on the right, then
 * the bin, with a row of key hints below when the line is selected. The constructor puts together
 * layouts made by the three build methods, which create their widgets as children of the card.
 * Selection is read just while building, so showing another state takes a new card.
 */
#include "screens/billing/bill_line_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "models/bill_figures.h"
#include "models/invoice_line_item.h"
#include "widgets/bill_parts.h"
#include "utils/money.h"
#include "utils/number_forms.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

using BillParts::badge;

// The two callbacks are moved in: onSelect goes to the pressable base and onRemove into the bin's
// click handler. onRemove must hold a function, since calling an empty std::function throws.
BillLineCard::BillLineCard(const InvoiceLineItem& line, int index, bool selected, std::function<void()> onSelect,
                           std::function<void()> onRemove, QWidget* parent, const QString& rateNote)
    : PressableFrame(std::move(onSelect), parent) {
    setObjectName(QStringLiteral("itemCard"));
    setProperty("selected", selected);
    theme::setRole(this, selected ? Role::cardSelected : Role::card);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addLayout(buildDescription(line, index, selected, rateNote), 1);
    top->addLayout(buildFigures(line));
    auto* remove = new QPushButton(QStringLiteral("🗑"), this);
    remove->setObjectName(QStringLiteral("itemRemove"));
    remove->setToolTip(QStringLiteral("Remove"));
    // Clicking the bin must not take the keyboard focus from the widget that has it.
    remove->setFocusPolicy(Qt::NoFocus);
    theme::setRole(remove, Role::textButton, tone::danger);
    connect(remove, &QPushButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
    top->addWidget(remove, 0, Qt::AlignTop);
    outer->addLayout(top);

    if (selected) {
        outer->addWidget(BillParts::rule(this));
        outer->addLayout(buildKeyHints());
    }
}

// The returned layout has no parent yet; the constructor's addLayout() takes it over. That is why
// the labels are given the card as parent explicitly.
QLayout* BillLineCard::buildDescription(const InvoiceLineItem& line, int index, bool selected,
                                        const QString& rateNote) {
    auto* left = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    if (selected) {
        // The index counts from 0 and the badge from 1, so index 0 shows "1". The new object name
        // replaces the one badge() sets, which tells the line number apart from the key badges.
        auto* number = badge(QString::number(index + 1), this);
        number->setObjectName(QStringLiteral("itemBadge"));
        nameRow->addWidget(number);
    }
    auto* name = new QLabel(line.productName, this);
    name->setObjectName(QStringLiteral("itemName"));
    // Plain text shows a name containing markup characters as typed instead of letting the label
    // read it as rich text.
    name->setTextFormat(Qt::PlainText);
    theme::setRole(name, Role::strong);
    nameRow->addWidget(name, 1);
    left->addLayout(nameRow);
    // The batch tag is there even without a batch number, with nothing after the colon. Expiry and
    // warranty appear when known: 12 months reads "Warranty: 12M".
    QStringList tags{QStringLiteral("Batch: ") + line.batchNumber.value_or(QString())};
    if (line.expiryDate) tags << QStringLiteral("Exp: ") + line.expiryDate->date().toString(QStringLiteral("MM/yy"));
    if (line.warrantyPeriodMonths > 0)
        tags << QStringLiteral("Warranty: ") + QString::number(line.warrantyPeriodMonths) + u'M';
    auto* tagLine = new QLabel(tags.join(QStringLiteral("   ")), this);
    tagLine->setObjectName(QStringLiteral("itemTags"));
    tagLine->setTextFormat(Qt::PlainText);
    theme::setRole(tagLine, Role::caption);
    left->addWidget(tagLine);
    if (!rateNote.isEmpty()) {
        auto* note = new QLabel(rateNote, this);
        note->setObjectName(QStringLiteral("itemRateNote"));
        note->setTextFormat(Qt::PlainText);
        note->setProperty("role", "errorText");
        left->addWidget(note);
    }
    return left;
}

// The saving and the total come from one BillFigures result, so the two amounts on the card belong
// to the same calculation.
QLayout* BillLineCard::buildFigures(const InvoiceLineItem& line) {
    auto* right = new QVBoxLayout;
    // The unit's price, the saving and the total all with their tax, as the customer pays them.
    const BillFigures::Line figures = BillFigures::of(line);
    // Cutting the quantity to a whole number drops the decimals of the stored value, so 10.0 reads
    // "10".
    auto* qty = new QLabel(QString::number(qlonglong(std::trunc(line.orderedQuantity))) + u' ' + line.unit +
                               QStringLiteral(" @ ") + NumberForms::screenMoney(BillFigures::unitPrice(line)),
                           this);
    qty->setObjectName(QStringLiteral("itemQty"));
    qty->setTextFormat(Qt::PlainText);
    right->addWidget(qty, 0, Qt::AlignRight);
    // The test is made in whole paise, so a line with no saving gets no "Saved" label rather than
    // a zero amount.
    if (figures.saving().paise() > 0) {
        auto* saved = plainLabel(QStringLiteral("Saved ") + NumberForms::screenMoney(figures.saving()), this,
                                 Role::caption, tone::success);
        saved->setObjectName(QStringLiteral("itemSaved"));
        right->addWidget(saved, 0, Qt::AlignRight);
    }
    auto* total = plainLabel(NumberForms::screenMoney(figures.total), this, Role::strong);
    total->setObjectName(QStringLiteral("itemTotal"));
    right->addWidget(total, 0, Qt::AlignRight);
    return right;
}

// These are labels alone; nothing in this method acts on the keys.
QLayout* BillLineCard::buildKeyHints() {
    auto* hints = new QHBoxLayout;
    // The minus sign here is not the ASCII hyphen, so the strings have to be decoded as UTF-8
    // below.
    const std::pair<const char*, const char*> keys[] = {{"Del", "Remove"}, {"−", "Less"}, {"+", "More"}};
    for (const auto& [key, what] : keys) {
        hints->addWidget(badge(QString::fromUtf8(key), this));
        hints->addWidget(new QLabel(QString::fromUtf8(what), this));
    }
    // The stretch pushes the Enter hint to the right end, apart from the three others.
    hints->addStretch(1);
    hints->addWidget(badge(QStringLiteral("↵"), this));
    hints->addWidget(new QLabel(QStringLiteral("Edit qty"), this));
    return hints;
}

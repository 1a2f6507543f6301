/*
 * Builds one product as a framed widget, laid out in one of two ways by `grid`. One stock colour,
 * worked out first, goes to the bar, the stock label and a property of the card, so the three
 * agree. The rest is filled from top to bottom: names beside stock, the chips, then the price
 * beside the optional edit button. The widgets hold copies of the product's texts and figures, so
 * a changed product needs a new card.
 */
#include "screens/catalogue/product_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "models/product.h"
#include "screens/catalogue/catalogue_format.h"
#include "widgets/card_tap.h"
#include "widgets/elided_label.h"
#include "utils/number_forms.h"
#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"
#include "widgets/bill_parts.h"

namespace {

// Upper-cases the text itself, so a caller that needs mixed case has to set it again afterwards.
QLabel* chip(const QString& text, QWidget* parent, const QString& name = QStringLiteral("chip")) {
    auto* label = new QLabel(text.toUpper(), parent);
    label->setObjectName(name);
    theme::setRole(label, Role::chip);
    return label;
}

// A missing text and an empty one count the same, so neither leaves an empty label or chip behind.
bool nonEmpty(const std::optional<QString>& text) { return text && !text->isEmpty(); }

} // namespace

namespace ProductCard {

QWidget* build(const Product& p, bool grid, QWidget* parent, std::function<void()> open, std::function<void()> edit) {
    const QColor colour = catalogue::stockColour(catalogue::stockLevel(p));
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("productCard"));
    card->setProperty("stockColour", colour);
    theme::setRole(card, Role::card);
    auto* bar = new QFrame(card);
    bar->setObjectName(QStringLiteral("stockBar"));
    theme::setRole(bar, Role::colourBar, colour);
    // The two layouts are different types, so one branch is cast to their common base. Running
    // down, the layout puts the bar on top; running across, at the side.
    QBoxLayout* frame = grid ? static_cast<QBoxLayout*>(new QVBoxLayout(card)) : new QHBoxLayout(card);
    if (grid)
        bar->setFixedHeight(4);
    else
        bar->setFixedWidth(4);
    frame->addWidget(bar);
    auto* body = new QVBoxLayout;
    // Only the body stretches; the bar keeps its four pixels.
    frame->addLayout(body, 1);

    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    // Both names give way, so that three cards share a page the width of the shell's content.
    auto* name = new ElidedLabel(p.name.toUpper(), card);
    name->setObjectName(QStringLiteral("name"));
    theme::setRole(name, Role::strong);
    name->setToolTip(p.name);
    names->addWidget(name);
    if (nonEmpty(p.genericName)) {
        auto* generic = new ElidedLabel(*p.genericName, card);
        generic->setObjectName(QStringLiteral("generic"));
        theme::setRole(generic, Role::muted);
        names->addWidget(generic);
    }
    top->addLayout(names, 1);
    auto* stock = new QLabel(QStringLiteral("▣ %1 UNITS").arg(p.totalStock), card);
    stock->setObjectName(QStringLiteral("stock"));
    theme::setRole(stock, Role::strong, colour);
    top->addWidget(stock, 0, Qt::AlignTop);
    body->addLayout(top);

    auto* chips = new QHBoxLayout;
    chips->addWidget(chip(p.category, card));
    if (!grid) chips->addWidget(chip(p.subCategory + QStringLiteral(" > ") + p.productType, card));
    if (nonEmpty(p.brand)) chips->addWidget(chip(*p.brand, card));
    if (p.category == kRxCategory && p.isPrescriptionRequired) {
        QLabel* rx = chip(QStringLiteral("Rx ONLY"), card, QStringLiteral("rxBadge"));
        // chip() has made this "RX ONLY"; the mixed case is put back, and the badge role then
        // replaces the chip's.
        rx->setText(QStringLiteral("Rx ONLY"));
        theme::setRole(rx, Role::badge, tone::danger);
        chips->addWidget(rx);
    }
    chips->addStretch(1);
    body->addLayout(chips);

    if (!grid) {
        auto* rule = new QFrame(card);
        rule->setFrameShape(QFrame::HLine);
        body->addWidget(rule);
    }
    auto* bottom = new QHBoxLayout;
    auto* prices = new QVBoxLayout;
    prices->addWidget(new QLabel(QStringLiteral("TERMINAL PRICE"), card));
    auto* price = new QLabel(NumberForms::screenMoney(p.sellingPrice), card);
    price->setObjectName(QStringLiteral("price"));
    theme::setRole(price, Role::strong);
    prices->addWidget(price);
    bottom->addLayout(prices, 1);
    // An empty function means no button. The card is the context of the connection, so the
    // function is dropped with it.
    if (edit) {
        auto* button = new QPushButton(QStringLiteral("✎"), card);
        button->setObjectName(QStringLiteral("edit"));
        button->setToolTip(QStringLiteral("Edit"));
        QObject::connect(button, &QPushButton::clicked, card, std::move(edit));
        bottom->addWidget(button, 0, Qt::AlignBottom);
    }
    body->addLayout(bottom);
    card->installEventFilter(new CardTap(card, std::move(open)));
    return card;
}

} // namespace ProductCard

// The review of a sale-list scan: the sellable and the unavailable lines, by layout.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/ai/ai_scan_screen.h"
#include "utils/number_forms.h"
#include "widgets/clear_layout.h"
#include "widgets/flush_layout.h"
#include "widgets/plain_label.h"
#include "widgets/scroll_page.h"
#include "widgets/responsive.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

QLabel* tag(const QString& text, const QColor& colour, QWidget* parent) {
    return plainLabel(text, parent, Role::outlineBadge, colour);
}

QFrame* card(const QString& name, int position, const QColor& border, QWidget* parent) {
    QFrame* frame = ScanScreenFrame::reviewCard(name, border, parent);
    // The property holds the line's index in m_lines, the number that also keys m_quantities and
    // is passed to remapProduct.
    frame->setProperty("position", position);
    return frame;
}

// The flat link at the foot of a card that picks the line's product anew.
QPushButton* remapLink(const QString& text, const QString& name, QWidget* parent) {
    auto* link = new QPushButton(text, parent);
    link->setObjectName(name);
    link->setFlat(true);
    return link;
}

} // namespace

QWidget* AiScanScreen::groupHeader(const QString& symbol, const QString& text, const QColor& colour, QWidget* parent) {
    QLabel* header = plainLabel(symbol + QStringLiteral("  ") + text, parent, Role::strong, colour);
    header->setObjectName(QStringLiteral("groupHeader"));
    header->setContentsMargins(0, 6, 0, 6);
    return header;
}

// Needs a line that passes isSellable, since product and batch are dereferenced unchecked;
// rebuildReview sees to that by sorting the positions first. The catalogue product supplies the
// name, stock and unit, the batch only the MRP.
QWidget* AiScanScreen::sellableCard(int position, QWidget* parent) {
    const AiMatchedItem& line = m_lines[std::size_t(position)];
    const Product& product = *line.product;
    QFrame* frame = card(QStringLiteral("sellableCard"), position, tone::successSoft, parent);
    auto* layout = new QVBoxLayout(frame);
    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    QLabel* name = plainLabel(product.name, frame, Role::strong);
    name->setObjectName(QStringLiteral("productName"));
    names->addWidget(name);
    // An absent and an empty generic name both leave the caption out, so no blank row appears.
    if (product.genericName && !product.genericName->isEmpty())
        names->addWidget(plainLabel(*product.genericName, frame, Role::caption));
    top->addLayout(names, 1);
    top->addWidget(tag(QStringLiteral("MATCHED"), tone::success, frame), 0, Qt::AlignTop);
    layout->addLayout(top);

    auto* info = new QHBoxLayout;
    // Plenty means strictly above the trigger: with a trigger of 10, a stock of 11 gets the
    // success colour and a stock of 10 already gets the warning one.
    const bool plenty = product.reorderPolicy.triggerQuantity < product.totalStock;
    info->addWidget(tag(QStringLiteral("Stock: %1 %2").arg(product.totalStock).arg(product.unit), plenty ? tone::success : tone::warningDeep,
                        frame));
    info->addWidget(tag(QStringLiteral("MRP: %1 / %2").arg(NumberForms::screenMoney(line.batch->mrp), product.unit),
                        tone::inkSoft, frame));
    info->addStretch(1);
    layout->addLayout(info);
    if (!line.quantityCheck.isEmpty()) {
        QLabel* check = tag(line.quantityCheck, tone::warningDeep, frame);
        check->setObjectName(QStringLiteral("quantityCheck"));
        layout->addWidget(check, 0, Qt::AlignLeft);
    }

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Qty"), frame));
    // The field arrives hidden and owned by the screen, from newQuantityField or from the clean-up
    // in rebuildReview. Qt hides a widget when its parent changes, so show must follow setParent.
    if (QLineEdit* field = quantityField(position)) {
        field->setParent(frame);
        field->show();
        bottom->addWidget(field);
    }
    bottom->addStretch(1);
    QPushButton* change = remapLink(QStringLiteral("Change Mapping"), QStringLiteral("changeMapping"), frame);
    // The index is captured by value and stays right because the cards are rebuilt whenever
    // m_lines changes.
    connect(change, &QPushButton::clicked, this, [this, position] { remapProduct(position); });
    bottom->addWidget(change);
    layout->addLayout(bottom);
    return frame;
}

// Reads only scannedItem, because product may be missing here. A line with a product but no stock,
// or with stock but no batch, also lands in this group and shows its name as scanned, not the
// catalogue name.
QWidget* AiScanScreen::unavailableCard(int position, QWidget* parent) {
    const AiMatchedItem& line = m_lines[std::size_t(position)];
    QFrame* frame = card(QStringLiteral("unavailableCard"), position, tone::warningSoft, parent);
    auto* layout = new QVBoxLayout(frame);
    auto* top = new QHBoxLayout;
    QLabel* name = plainLabel(line.scannedItem.name, frame, Role::strong);
    name->setObjectName(QStringLiteral("scannedName"));
    top->addWidget(name, 1);
    top->addWidget(tag(QStringLiteral("NOT IN STOCK"), tone::warningDeep, frame), 0, Qt::AlignTop);
    layout->addLayout(top);
    auto* bottom = new QHBoxLayout;
    // A quantity of 2.0 reads as 2 and one of 2.5 as 2.5, followed by the scanned unit; nothing is
    // converted to a product's selling units here.
    bottom->addWidget(tag(QStringLiteral("Scanned Qty: ") + scannedQuantityText(line.scannedItem.quantity) +
                              QStringLiteral(" ") + line.scannedItem.unit,
                          tone::inkSoft, frame));
    bottom->addStretch(1);
    QPushButton* link = remapLink(QStringLiteral("Link Catalog Product"), QStringLiteral("linkProduct"), frame);
    connect(link, &QPushButton::clicked, this, [this, position] { remapProduct(position); });
    bottom->addWidget(link);
    layout->addLayout(bottom);
    return frame;
}

// Redraws everything from m_lines and m_quantities, so clearReview, showReview, link and
// layoutChanged change their state first and then call this instead of patching single cards.
void AiScanScreen::rebuildReview() {
    // The quantity fields outlive the cards: they hold what was typed.
    for (auto& [position, field] : m_quantities) {
        // Must come before clearLayout: a deleted Qt widget deletes its children, so a field left
        // in a card would go with it and m_quantities would keep a dangling pointer.
        field->hide();
        field->setParent(this);
    }
    clearLayout(m_reviewLayout);
    std::vector<int> sellable;
    std::vector<int> unavailable;
    for (int i = 0; i < int(m_lines.size()); ++i)
        (isSellable(m_lines[std::size_t(i)]) ? sellable : unavailable).push_back(i);
    // m_confirming counts too: a resize while the requests are being written comes through here
    // and would otherwise enable the button again.
    m_confirm->setEnabled(!sellable.empty() && !m_confirming);
    if (m_lines.empty()) return;

    // Worked out from the window at this moment, because clearReview, showReview and link have no
    // layout to pass.
    const Responsive::Layout layout = Responsive::layoutFor(window()->width(), true);
    if (layout == Responsive::Layout::mobile) {
        auto* content = new QWidget;
        auto* list = new QVBoxLayout(content);
        list->setContentsMargins(16, 16, 16, 16);
        list->setSpacing(10);
        list->addWidget(groupHeader(QStringLiteral("✔"),
                                    QStringLiteral("Available in Stock (%1)").arg(sellable.size()), tone::success, content));
        if (sellable.empty()) list->addWidget(new QLabel(QStringLiteral("No items matched active inventory."), content));
        for (int i : sellable) list->addWidget(sellableCard(i, content));
        list->addWidget(groupHeader(QStringLiteral("⚠"),
                                    QStringLiteral("Not in Your Stock (%1)").arg(unavailable.size()), tone::warningDeep, content));
        if (unavailable.empty())
            list->addWidget(new QLabel(QStringLiteral("All items were matched in catalog!"), content));
        for (int i : unavailable) list->addWidget(unavailableCard(i, content));
        list->addStretch(1);
        m_reviewLayout->addWidget(scrollPage(content, m_reviewBody));
        return;
    }

    // Two panels side by side; on the medium layout each list is of fixed height in a scrolling page.
    const bool wide = layout == Responsive::Layout::desktop;
    auto* panels = new QWidget;
    auto* row = new QHBoxLayout(panels);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    // sellableGroup must agree with the positions given: passing true with unavailable positions
    // would make sellableCard dereference a missing product or batch.
    const auto panel = [&](const QString& symbol, const QString& title, const QColor& colour,
                           const std::vector<int>& positions, bool sellableGroup) {
        auto* box = new QWidget(panels);
        QVBoxLayout* boxLayout = flushColumn(box);
        boxLayout->addWidget(groupHeader(symbol, title, colour, box));
        auto* cards = new QWidget;
        QVBoxLayout* cardList = flushColumn(cards, 10);
        for (int i : positions) cardList->addWidget(sellableGroup ? sellableCard(i, cards) : unavailableCard(i, cards));
        cardList->addStretch(1);
        QScrollArea* area = scrollPage(cards, box);
        if (!wide) area->setFixedHeight(360);
        boxLayout->addWidget(area, 1);
        row->addWidget(box, 1);
    };
    panel(QStringLiteral("✔"), QStringLiteral("AVAILABLE STOCK ITEMS"), tone::success, sellable, true);
    panel(QStringLiteral("⚠"), QStringLiteral("NOT IN STOCK / UNMATCHED"), tone::warningDeep, unavailable, false);
    // On desktop the row goes straight into the body, so the page itself stays put and only the
    // two lists scroll.
    if (wide)
        m_reviewLayout->addWidget(panels);
    else
        m_reviewLayout->addWidget(scrollPage(panels, m_reviewBody));
}

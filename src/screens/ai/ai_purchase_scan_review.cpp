// The bill scan's review: the supplier pane, the matched and new lists with their headers, the
// summary and the actions, laid out for the window's width.

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "screens/ai/ai_purchase_scan_screen.h"
#include "screens/ai/purchase_scan_line_card.h"
#include "screens/ai/scan_screen_frame.h"
#include "utils/number_forms.h"
#include "widgets/flush_layout.h"
#include "widgets/rule_line.h"
#include "widgets/plain_label.h"
#include "widgets/scroll_page.h"
#include "widgets/loading_pane.h"
#include "widgets/glyph_icon.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

// Builds and refreshes the review of a scanned purchase bill. The supplier pane and the line cards
// outlive any one arrangement: rebuildLines() makes a card for each item, and rebuildReview()
// moves pane and cards into a fresh widget tree for the current width. That ends in placeLines(),
// which sorts the cards into the matched and new lists, and this in turn ends in refreshSummary(),
// which rewrites badge, totals and list headers. Items and cards share one index, so
// rebuildLines() has to follow a new set of items before anything places or counts them.
constexpr int kPaneWidth = 380;
constexpr int kTabletListHeight = 460;

// Puts a widget the screen keeps aside before the container it stands in goes.
void keep(QWidget* widget, QWidget* owner) {
    // The explicit hide lasts through the change of parent, so a kept widget stays unseen until
    // someone calls show() on it again.
    widget->hide();
    widget->setParent(owner);
}

} // namespace

QWidget* AiPurchaseScanScreen::buildSupplierPane() {
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("supplierPane"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(plainLabel(QStringLiteral("SUPPLIER DETAILS"), pane, Role::strong, tone::inkSoft), 1);
    // The badge gets its text and colour from refreshSummary(). It stands in the supplier pane, so
    // it survives each rebuild of the review.
    m_badge = new QLabel(pane);
    m_badge->setObjectName(QStringLiteral("supplierBadge"));
    head->addWidget(m_badge);
    column->addLayout(head);

    // Captions and object names stand in the order of the supplier field enum, because the one
    // index f picks the caption, the name, the edit and the box. A new field needs an entry at the
    // same position in both arrays, and in the arrays of showScan() and reviewedBill() where it
    // applies.
    const char* labels[] = {"Supplier Name (Seller)*", "Phone Contact", "Email Address", "GSTIN Number",
                            "Billing Address", "City", "District", "State", "Pincode", "Invoice Reference Number"};
    const char* names[] = {"supplierName", "supplierPhone", "supplierEmail", "supplierGstin", "supplierAddress",
                           "supplierCity", "supplierDistrict", "supplierState", "supplierPincode", "invoiceReference"};
    // The boxes are collected first and placed afterwards, since some go straight into the column,
    // four into a grid and the invoice reference below the rule.
    QWidget* boxes[kFieldCount];
    for (int f = 0; f < kFieldCount; ++f) {
        auto* box = new QWidget(pane);
        QVBoxLayout* inner = flushColumn(box, 2);
        QLabel* caption = plainLabel(QString::fromUtf8(labels[f]), box, Role::caption);
        m_fields[f] = new QLineEdit(box);
        m_fields[f]->setObjectName(QString::fromLatin1(names[f]));
        m_fields[f]->setPlaceholderText(QString::fromUtf8(labels[f]));
        inner->addWidget(caption);
        inner->addWidget(m_fields[f]);
        boxes[f] = box;
    }
    for (int f : {Name, Phone, Email, Gstin, Address}) column->addWidget(boxes[f]);
    auto* pairs = new QGridLayout;
    pairs->setHorizontalSpacing(8);
    pairs->addWidget(boxes[City], 0, 0);
    pairs->addWidget(boxes[District], 0, 1);
    pairs->addWidget(boxes[State], 1, 0);
    pairs->addWidget(boxes[Pincode], 1, 1);
    column->addLayout(pairs);
    column->addWidget(ruleLine(pane));
    column->addWidget(plainLabel(QStringLiteral("INVOICE METADATA"), pane, Role::strong, tone::inkSoft));
    column->addWidget(boxes[Invoice]);
    auto* linkSupplier = new QPushButton(QStringLiteral("Link Another Supplier"), pane);
    linkSupplier->setObjectName(QStringLiteral("linkSupplier"));
    theme::setRole(linkSupplier, Role::secondaryAction);
    connect(linkSupplier, &QPushButton::clicked, this, &AiPurchaseScanScreen::linkExistingSupplier);
    column->addWidget(linkSupplier);
    column->addStretch(1);
    return pane;
}

// Throws away the cards together with whatever was typed in them and makes new ones, so it belongs
// to a new or cleared set of items and not to a change of layout. With no items it only deletes.
void AiPurchaseScanScreen::rebuildLines() {
    for (PurchaseScanLineCard* card : m_cards) delete card;
    m_cards.clear();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        auto* card = new PurchaseScanLineCard(m_items[i], this);
        // The card has no place in a layout yet. Hidden, it cannot turn up loose on the screen
        // before placeLines() puts it in a list.
        card->hide();
        // The handlers keep the position by value. It stays right because remapping replaces an
        // item in place and a new set of items brings new cards.
        const int index = int(i);
        connect(card, &PurchaseScanLineCard::selectionChanged, this, [this] { refreshSummary(); });
        connect(card, &PurchaseScanLineCard::figuresChanged, this, [this] { refreshSummary(); });
        connect(card, &PurchaseScanLineCard::expiryRequested, this, [this, index] { selectExpiryDate(index); });
        connect(card, &PurchaseScanLineCard::remapRequested, this, [this, index] { remapProduct(index); });
        m_cards.push_back(card);
    }
}

// Arranges the review anew after a scan and at each change of width class. Pane and cards are
// moved, not remade, so typed text and ticks survive the change.
void AiPurchaseScanScreen::rebuildReview() {
    // Pane and cards must leave the old tree before it is deleted, as a Qt parent deletes its
    // children. On the first run m_review is still null and the delete does nothing.
    keep(m_supplierPane, this);
    for (PurchaseScanLineCard* card : m_cards) keep(card, this);
    delete m_review;
    // The group pointers led into the deleted tree. Clearing them makes placeLines() and
    // refreshSummary() skip a group until its new list is made.
    m_groups = {};

    m_review = new QWidget(m_reviewPane->content());
    m_reviewPane->content()->layout()->addWidget(m_review);
    QVBoxLayout* column = flushColumn(m_review, 0);

    // One list of a group in its box, with the group's header made by placeLines().
    const auto list = [this](bool matched, QWidget* parent) {
        auto* content = new QWidget(parent);
        auto* items = new QVBoxLayout(content);
        items->setContentsMargins(8, 8, 8, 8);
        items->setSpacing(8);
        // Slot 1 is the matched group and slot 0 the new one, here and wherever m_groups is read.
        // Storing the layout is what lets placeLines() fill this list later.
        m_groups[matched ? 1 : 0].list = items;
        return scrollPage(content, parent);
    };
    // Frames one list with a coloured heading for the tablet and wide layouts. The mobile layout
    // calls list() directly, as its tab captions name the groups.
    const auto panel = [&](bool matched, QWidget* parent) {
        auto* frame = new QFrame(parent);
        const QColor colour = matched ? tone::success : tone::warning;
        frame->setObjectName(matched ? QStringLiteral("matchedPanel") : QStringLiteral("newPanel"));
        theme::setRole(frame, Role::card, colour);
        auto* inner = new QVBoxLayout(frame);
        inner->setContentsMargins(0, 8, 0, 0);
        auto* heading = new QHBoxLayout;
        heading->setContentsMargins(10, 0, 10, 0);
        heading->setSpacing(6);
        auto* icon = new QLabel(frame);
        icon->setPixmap(glyphIcon(matched ? QStringLiteral("✔") : QStringLiteral("⚠"), colour, 16).pixmap(16, 16));
        heading->addWidget(icon);
        auto* title =
            new QLabel(matched ? QStringLiteral("MATCHED STOCK ITEMS") : QStringLiteral("NEW/UNMATCHED ITEMS"), frame);
        title->setObjectName(matched ? QStringLiteral("matchedPanelTitle") : QStringLiteral("newPanelTitle"));
        theme::setRole(title, Role::strong, colour);
        heading->addWidget(title, 1);
        inner->addLayout(heading);
        inner->addWidget(list(matched, frame), 1);
        return frame;
    };

    // Mobile gives supplier, matched and unmatched a tab each. Tablet stacks the supplier pane
    // over the two lists in one scrolling page, and anything wider sets all three side by side.
    if (layoutClass() == Responsive::Layout::mobile) {
        auto* tabs = new QTabWidget(m_review);
        tabs->setObjectName(QStringLiteral("reviewTabs"));
        tabs->addTab(scrollPage(m_supplierPane, tabs), QStringLiteral("Supplier"));
        tabs->addTab(list(true, tabs), QStringLiteral("Matched"));
        tabs->addTab(list(false, tabs), QStringLiteral("Unmatched"));
        column->addWidget(tabs, 1);
    } else if (layoutClass() == Responsive::Layout::tablet) {
        auto* content = new QWidget(m_review);
        auto* stack = new QVBoxLayout(content);
        stack->addWidget(m_supplierPane);
        auto* row = new QHBoxLayout;
        for (bool matched : {true, false}) {
            QFrame* p = panel(matched, content);
            // These lists scroll inside a page that scrolls too, so a fixed height keeps both
            // panels equal and bounded however many lines the bill has.
            p->setFixedHeight(kTabletListHeight);
            row->addWidget(p, 1);
        }
        stack->addLayout(row);
        column->addWidget(scrollPage(content, m_review), 1);
    } else {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(12, 12, 12, 12);
        QScrollArea* pane = scrollPage(m_supplierPane, m_review);
        pane->setFixedWidth(kPaneWidth);
        row->addWidget(pane);
        row->addWidget(panel(true, m_review), 1);
        row->addWidget(panel(false, m_review), 1);
        column->addLayout(row, 1);
    }
    // Undoes the hide from keep(), which a visible parent alone would not do.
    m_supplierPane->show();

    // The summary and the actions.
    auto* actions = new QWidget(m_review);
    actions->setObjectName(QStringLiteral("reviewActions"));
    auto* grid = new QGridLayout(actions);
    grid->setContentsMargins(12, 8, 12, 12);
    auto* summary = new QVBoxLayout;
    // Both labels must be made before placeLines() runs below, because refreshSummary() writes to
    // them and the old ones went with the old tree.
    m_selection = new QLabel(actions);
    m_selection->setObjectName(QStringLiteral("selectionSummary"));
    m_total = plainLabel(QString(), actions, Role::strong);
    m_total->setObjectName(QStringLiteral("estimatedTotal"));
    summary->addWidget(m_selection);
    summary->addWidget(m_total);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), actions);
    theme::setRole(cancel, Role::secondaryAction, tone::inkSoft);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    m_confirm = new QPushButton(QStringLiteral("CONFIRM PROCUREMENT ENTRY"), actions);
    m_confirm->setObjectName(QStringLiteral("confirmProcurement"));
    m_confirm->setIcon(glyphIcon(QStringLiteral("✔"), tone::surface));
    theme::setRole(m_confirm, Role::primaryAction);
    connect(m_confirm, &QPushButton::clicked, this, &AiPurchaseScanScreen::saveProcurement);
    // On mobile the confirm button takes a second row across both columns. Elsewhere the summary
    // stretches and pushes both buttons to the right on one row.
    if (layoutClass() == Responsive::Layout::mobile) {
        grid->addLayout(summary, 0, 0);
        grid->addWidget(cancel, 0, 1, Qt::AlignRight);
        grid->addWidget(m_confirm, 1, 0, 1, 2);
    } else {
        grid->addLayout(summary, 0, 0);
        grid->setColumnStretch(0, 1);
        grid->addWidget(cancel, 0, 1);
        grid->addWidget(m_confirm, 0, 2);
    }
    column->addWidget(actions);
    placeLines();
}

// Empties both lists and fills them again by each item's present match, so a remapped line can
// change lists. With items 0, 1 and 2 of which only 1 is unmatched, the matched list gets cards 0
// and 2 and the new list gets card 1.
void AiPurchaseScanScreen::placeLines() {
    for (bool matched : {true, false}) {
        Group& group = m_groups[matched ? 1 : 0];
        if (!group.list) continue;
        // takeAt() hands over the layout item but leaves its widget alone, so each is dealt with
        // here: cards are kept, a header or empty notice is deleted, and the closing stretch has
        // no widget. Headers go at once, so this must not run from a header's own click.
        while (QLayoutItem* item = group.list->takeAt(0)) {
            if (auto* card = qobject_cast<PurchaseScanLineCard*>(item->widget()))
                keep(card, this);
            else if (item->widget())
                delete item->widget();
            delete item;
        }
        // The header was just deleted, and an empty group gets no new one. Null pointers tell
        // refreshSummary() and the group getters that there is nothing to read.
        group.box = nullptr;
        group.button = nullptr;
        group.title = nullptr;
        QWidget* parent = group.list->parentWidget();
        const std::vector<int> lines = groupLines(matched);
        if (lines.empty()) {
            auto* none = new QLabel(matched ? QStringLiteral("No matches found in your stock list.")
                                            : QStringLiteral("All items mapped to active catalog."),
                                    parent);
            none->setObjectName(QStringLiteral("emptyGroup"));
            none->setAlignment(Qt::AlignCenter);
            theme::setRole(none, Role::faint);
            none->setContentsMargins(24, 24, 24, 24);
            group.list->addWidget(none);
        } else {
            auto* header = new QWidget(parent);
            QHBoxLayout* row = flushRow(header);
            group.box = new QCheckBox(header);
            group.title = new QLabel(header);
            group.button = new QPushButton(header);
            group.button->setFlat(true);
            // clicked fires for the user only, not for setChecked(), so refreshSummary() can set
            // the box without starting another toggle.
            connect(group.box, &QCheckBox::clicked, this, [this, matched] { toggleSelectAll(matched); });
            connect(group.button, &QPushButton::clicked, this, [this, matched] { toggleSelectAll(matched); });
            row->addWidget(group.box);
            row->addWidget(group.title, 1);
            row->addWidget(group.button);
            group.list->addWidget(header);
            for (int i : lines) {
                PurchaseScanLineCard* card = m_cards[std::size_t(i)];
                card->setParent(parent);
                group.list->addWidget(card);
                card->show();
            }
        }
        group.list->addStretch(1);
    }
    refreshSummary();
}

// Recomputes everything shown from the cards and the linked supplier, so it may be called after
// any change and as often as wanted.
void AiPurchaseScanScreen::refreshSummary() {
    const bool linked = m_linkedSupplier.has_value();
    m_badge->setText(supplierBadge());
    theme::setRole(m_badge, Role::solidBadge, linked ? tone::success : tone::warning);
    // The badge exists from the constructor on, but the summary labels come with the first
    // rebuildReview().
    if (!m_selection) return;
    m_selection->setText(selectionText());
    m_total->setText(totalText());
    for (bool matched : {true, false}) {
        const Group& group = m_groups[matched ? 1 : 0];
        if (!group.box) continue;
        const std::vector<int> lines = groupLines(matched);
        // The box is ticked only if no line of the group is left out. With three matched lines and
        // two selected, it is clear, the title reads "Procure All Matched (3 items)" and the
        // button offers "Select All".
        bool all = true;
        for (int i : lines) all = all && m_cards[std::size_t(i)]->isSelected();
        group.box->setChecked(all);
        group.title->setText((matched ? QStringLiteral("Procure All Matched (") : QStringLiteral("Procure All New (")) +
                             QString::number(lines.size()) + QStringLiteral(" items)"));
        group.button->setText(all ? QStringLiteral("Deselect All") : QStringLiteral("Select All"));
    }
}

QString AiPurchaseScanScreen::supplierBadge() const {
    return m_linkedSupplier ? QStringLiteral("MATCHED DB") : QStringLiteral("CREATE NEW");
}

QString AiPurchaseScanScreen::selectionText() const {
    // The bill carries the unselected lines as well, so its line count is the total: two ticked
    // cards out of five give "Selected: 2 / 5 items".
    const ReviewedPurchaseBill bill = reviewedBill();
    return QStringLiteral("Selected: %1 / %2 items").arg(ScannedPurchaseBooking::selectedCount(bill)).arg(bill.lines.size());
}

QString AiPurchaseScanScreen::totalText() const {
    // The same figures the booking will take, so the total is what the bill will cost.
    return QStringLiteral("Estimated Total: ") + NumberForms::screenMoney(ScannedPurchaseBooking::estimatedTotal(reviewedBill()));
}

// Null while the group is empty, since only a group with lines has a header; groupTitle() gives an
// empty string then.
QPushButton* AiPurchaseScanScreen::groupButton(bool matched) const { return m_groups[matched ? 1 : 0].button; }
QCheckBox* AiPurchaseScanScreen::groupBox(bool matched) const { return m_groups[matched ? 1 : 0].box; }
QString AiPurchaseScanScreen::groupTitle(bool matched) const {
    const QLabel* title = m_groups[matched ? 1 : 0].title;
    return title ? title->text() : QString();
}

// Returns positions in m_items, in bill order, which are valid for m_cards too. An item belongs to
// exactly one group, decided by whether it holds a matched product.
std::vector<int> AiPurchaseScanScreen::groupLines(bool matched) const {
    std::vector<int> out;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].matchedProduct.has_value() == matched) out.push_back(int(i));
    return out;
}

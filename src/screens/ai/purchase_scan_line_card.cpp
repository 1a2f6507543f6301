/*
 * Builds the card for one line of a scanned bill and keeps its look in step with two flags:
 * whether the line is mapped to a product and whether it is selected. The constructor lays out the
 * widgets, fills them from the item and only then connects the signals, so the filling emits
 * nothing. Later, setItem changes the mapping and the checkbox changes the selection, and both end
 * in restyle, which paints from the flags. Dates and products are not chosen here: the card emits
 * expiryRequested and remapRequested, and takes new values through setExpiry and setItem.
 */
#include "screens/ai/purchase_scan_line_card.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/flush_layout.h"
#include "widgets/plain_label.h"
#include "widgets/whole_number_input_formatter.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {


QLineEdit* field(const QString& placeholder, const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(name);
    return edit;
}

// Stacks a caption over an input. Adding the input to the box's layout moves it from the card into
// the box, so the box owns it from then on.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    QVBoxLayout* column = flushColumn(box, 2);
    column->addWidget(plainLabel(label, box, Role::caption));
    column->addWidget(field);
    return box;
}

} // namespace

PurchaseScanLineCard::PurchaseScanLineCard(const AiMatchedPurchaseItem& item, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("purchaseScanLine"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 8);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    m_check = new QCheckBox(this);
    // Matches the initial value of m_selected. The two have to start equal, because the toggled
    // handler that copies one to the other is not connected yet.
    m_check->setChecked(true);
    head->addWidget(m_check, 0, Qt::AlignTop);
    QVBoxLayout* names = flushColumn(nullptr, 2);
    m_title = plainLabel(QString(), this, Role::strong);
    m_title->setObjectName(QStringLiteral("lineTitle"));
    m_title->setWordWrap(true);
    m_subtitle = plainLabel(QString(), this, Role::caption);
    m_subtitle->setObjectName(QStringLiteral("lineSubtitle"));
    m_subtitle->setWordWrap(true);
    names->addWidget(m_title);
    names->addWidget(m_subtitle);
    head->addLayout(names, 1);
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("lineBadge"));
    head->addWidget(m_badge, 0, Qt::AlignTop);
    column->addLayout(head);

    m_quantity = field(QStringLiteral("Qty"), QStringLiteral("qty"), this);
    // The validator acts on what is typed, not on setText, so the quantity filled in below has to
    // be formatted as a whole number on its own.
    m_quantity->setValidator(new WholeNumberInputFormatter(m_quantity));
    m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
    m_cost = field(QStringLiteral("Cost"), QStringLiteral("cost"), this);
    // The hint only suggests an on-screen keyboard and does not restrict the text, so code that
    // reads this field has to parse it with care.
    m_cost->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_mrp = field(QStringLiteral("MRP"), QStringLiteral("mrp"), this);
    m_mrp->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* figures = new QGridLayout;
    figures->setHorizontalSpacing(8);
    figures->addWidget(labelled(QStringLiteral("Qty"), m_quantity, this), 0, 0);
    figures->addWidget(labelled(QStringLiteral("Cost"), m_cost, this), 0, 1);
    figures->addWidget(labelled(QStringLiteral("MRP"), m_mrp, this), 0, 2);
    column->addLayout(figures);

    auto* batchRow = new QHBoxLayout;
    m_batch = field(QStringLiteral("Batch"), QStringLiteral("batch"), this);
    batchRow->addWidget(labelled(QStringLiteral("Batch"), m_batch, this), 2);
    m_expiryButton = new QPushButton(this);
    m_expiryButton->setObjectName(QStringLiteral("expiry"));
    m_expiryButton->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar")));
    batchRow->addWidget(labelled(QStringLiteral("Expiry"), m_expiryButton, this), 1);
    column->addLayout(batchRow);

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    m_remap = new QPushButton(this);
    m_remap->setObjectName(QStringLiteral("remap"));
    m_remap->setFlat(true);
    m_remap->setCursor(Qt::PointingHandCursor);
    foot->addWidget(m_remap);
    column->addLayout(foot);

    // A quantity of 12 shows as "12" and a cost of 45.5 as "45.50". QString::number ignores the
    // locale, so the decimal mark is a point.
    m_quantity->setText(QString::number(item.quantity, 'f', 0));
    m_cost->setText(QString::number(item.costPrice, 'f', 2));
    m_mrp->setText(QString::number(item.mrp, 'f', 2));
    m_batch->setText(item.batchNumber);
    setExpiry(item.expiryDate);
    // Needs the labels, the badge and the remap button to exist, since it fills them and then
    // calls restyle.
    setItem(item);

    // The one place m_selected changes after construction, so a click on the box, a tap on the
    // card and setSelected all take the same path. toggled fires only on a real change: selecting
    // a selected line emits nothing.
    connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
        m_selected = on;
        restyle();
        Q_EMIT selectionChanged(on);
    });
    // textChanged also fires when code calls setText, unlike textEdited, so a figure set from
    // outside reaches the summary too. The batch field is left out because it is not a figure.
    for (QLineEdit* edit : {m_quantity, m_cost, m_mrp})
        connect(edit, &QLineEdit::textChanged, this, &PurchaseScanLineCard::figuresChanged);
    connect(m_expiryButton, &QPushButton::clicked, this, &PurchaseScanLineCard::expiryRequested);
    connect(m_remap, &QPushButton::clicked, this, &PurchaseScanLineCard::remapRequested);
}

// Changes only what depends on the mapping. The quantity, cost, MRP, batch and expiry stay as they
// are, so edits made before a remap are kept.
void PurchaseScanLineCard::setItem(const AiMatchedPurchaseItem& item) {
    m_matched = item.matchedProduct.has_value();
    if (m_matched) {
        const Product& p = *item.matchedProduct;
        m_title->setText(p.name);
        m_subtitle->setText(QStringLiteral("SKU: ") + p.sku + QStringLiteral(" | Stock: ") +
                            QString::number(p.totalStock));
        m_badge->setText(QStringLiteral("MATCHED"));
        m_remap->setText(QStringLiteral("Change Mapping"));
    } else {
        // With no product the scanned name stands as the title. A category "Snacks", subcategory
        // "Chips" and type "Salted" give "Suggested Path: Snacks / Chips / Salted".
        const AiScannedPurchaseItem& s = item.scannedItem;
        m_title->setText(s.name);
        m_subtitle->setText(QStringLiteral("Suggested Path: ") + s.category + QStringLiteral(" / ") + s.subCategory +
                            QStringLiteral(" / ") + s.productType);
        m_badge->setText(QStringLiteral("NEW"));
        m_remap->setText(QStringLiteral("Link Catalog Product"));
    }
    restyle();
}

void PurchaseScanLineCard::setSelected(bool selected) {
    // The box tells the screen through its own signal.
    m_check->setChecked(selected);
}

// The button shows only month and year, so 31 March 2027 reads "03/27", while expiry() still
// returns the full date and time. An empty value brings back the kNoExpiry text and the role's
// default tone. No signal is emitted.
void PurchaseScanLineCard::setExpiry(const std::optional<QDateTime>& expiry) {
    m_expiry = expiry;
    if (expiry) {
        m_expiryButton->setText(expiry->toString(QStringLiteral("MM/yy")));
        theme::setRole(m_expiryButton, Role::quietButton, tone::ink);
    } else {
        m_expiryButton->setText(kNoExpiry);
        theme::setRole(m_expiryButton, Role::quietButton);
    }
}

// Fields and buttons handle their own presses; those on the labels or the bare card arrive here.
// The toggle goes through the checkbox, and accepting the event keeps it from the parent widget.
// Other mouse buttons get the default handling.
void PurchaseScanLineCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setSelected(!m_selected);
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

// Has to run after a change to either flag. The mapping picks the colour of the badge and the
// remap button even on an unselected line; the selection decides only whether the card itself
// takes that colour.
void PurchaseScanLineCard::restyle() {
    const QColor colour = m_matched ? tone::success : tone::warning;
    theme::setRole(m_badge, Role::solidBadge, colour);
    // A chosen line is washed and ringed in its state's tone; one left out is a plain card.
    if (m_selected)
        theme::setRole(this, Role::tintCard, colour);
    else
        theme::setRole(this, Role::card, tone::lineStrong);
    theme::setRole(m_remap, Role::textButton, colour);
}

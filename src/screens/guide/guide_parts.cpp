/*
 * Supplies the building blocks of the guide's page: a tap target, a coloured label, an icon lookup
 * and two static reference panels. Both panels get their text through guideLabel, so a change to
 * its wrapping, font or palette handling shows in both. They read the constant tables in the
 * anonymous namespace and turn the entries into rows or tiles, with no link to live data. The
 * builders return a widget under the parent they were given; when that is null, the caller takes
 * over ownership.
 */
#include "screens/guide/guide_parts.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/plain_label.h"
#include "widgets/flush_layout.h"
#include "widgets/flow_layout.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

// WA_StyledBackground has Qt draw the background through the style, which a custom QWidget
// subclass does not get by default.
GuideTapTarget::GuideTapTarget(QWidget* parent) : ActivatableCard(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, true);
}

QLabel* guideLabel(const QString& text, const QColor& color, int pointSize, bool bold, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    label->setWordWrap(true);
    // The font and the palette are copied, changed and set back, since Qt hands them out
    // read-only. Bold is set even when false, so a bold font that came with the label does not
    // carry through.
    QFont font = label->font();
    if (pointSize > 0) font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QString guideIconGlyph(const QString& iconName) {
    // Built on the first call and kept for later ones.
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("rocket"), QStringLiteral("🚀")},
        {QStringLiteral("inventory"), QStringLiteral("📦")},
        {QStringLiteral("point_of_sale"), QStringLiteral("🧾")},
        {QStringLiteral("shopping_cart"), QStringLiteral("🛒")},
        {QStringLiteral("groups"), QStringLiteral("👥")},
        {QStringLiteral("assignment_return"), QStringLiteral("↩")},
        {QStringLiteral("account_balance"), QStringLiteral("🏛")},
        {QStringLiteral("badge"), QStringLiteral("🪪")},
        {QStringLiteral("auto_awesome"), QStringLiteral("✨")},
        {QStringLiteral("analytics"), QStringLiteral("📊")},
        {QStringLiteral("inventory_outlined"), QStringLiteral("☐")},
        {QStringLiteral("autorenew"), QStringLiteral("🔄")},
        {QStringLiteral("hub"), QStringLiteral("🖧")},
        {QStringLiteral("settings"), QStringLiteral("⚙")},
        {QStringLiteral("security"), QStringLiteral("🛡")},
        {QStringLiteral("trending_up"), QStringLiteral("📈")},
    };
    // A name without an entry gets a bullet, so a module with a new icon name still shows a mark.
    return glyphs.value(iconName, QStringLiteral("•"));
}

namespace {

// The four flags stand in the order of the matrix's role columns; the header texts and the loop
// over the flags must keep the same order, or the marks land under the wrong role.
struct MatrixRow {
    const char* feature;
    bool admin, manager, cashier, delivery;
};

// The feature texts are decoded as Latin-1 when the rows are built, so keep them to plain ASCII in
// a UTF-8 source.
constexpr MatrixRow kMatrix[] = {
    {"Create Invoices", true, true, true, false},          {"View Reports", true, true, false, false},
    {"Edit Inventory", true, true, false, false},          {"Purchases", true, true, false, false},
    {"Approve Returns", true, true, false, false},         {"Customer Mgmt", true, true, false, false},
    {"Supplier Mgmt", true, true, false, false},           {"Staff Directory", true, false, false, false},
    {"Payroll (Run/Disburse)", true, false, false, false}, {"User Accounts", true, false, false, false},
    {"Business Profile", true, false, false, false},       {"View Orders", true, true, true, true},
    {"Delivery Updates", true, true, false, true},
};

// The colour is a reference, not a copy, so it must name an object that lives as long as the
// table.
struct LifecycleTile {
    const char* label;
    const char* description;
    const QColor& color;
};

// The line breaks are placed by hand to suit the narrow tiles; word wrap may still add more.
const LifecycleTile kLifecycle[] = {
    {"DRAFT", "Saved, not\nconfirmed.", tone::inkMuted},
    {"CONFIRMED", "Locked.\nStock reserved.", tone::accent},
    {"PICKING", "Items being\npicked.", tone::warning},
    {"PICKED", "All items\nverified.", tone::warning},
    {"READY FOR\nPICKUP", "Packed, awaiting\ncollection.", tone::cyan},
    {"READY FOR\nDELIVERY", "Assigned to\nexecutive.", tone::indigo},
    {"OUT FOR\nDELIVERY", "En route\nto customer.", tone::indigo},
    {"DELIVERED", "Customer\nreceived order.", tone::success},
    {"COMPLETED", "Paid & closed.\nFinal state.", tone::success},
    {"CANCELLED", "Voided.\nStock released.", tone::danger},
    {"RETURNED", "Stock restored\non approval.", tone::purple},
};

// The feature column is one and a half times as wide as a role column.
void setMatrixStretch(QHBoxLayout* row) {
    // The stretches add up to 3 + 4 × 2 = 11, so of 1100 free pixels the feature gets 300 and a
    // role 200. They are set by index and Qt ignores an index with no item, so call this after all
    // five widgets are in the row.
    row->setStretch(0, 3);
    for (int i = 1; i <= 4; ++i) row->setStretch(i, 2);
}

} // namespace

// The header and the rows are separate horizontal layouts, not one grid. Their columns line up
// because setMatrixStretch gives them all the same proportions, so cells and margins must stay
// alike in both.
QWidget* buildGuideRoleMatrix(QWidget* parent) {
    auto* matrix = new QFrame(parent);
    matrix->setObjectName(QStringLiteral("guideRoleMatrix"));
    QVBoxLayout* column = flushColumn(matrix, 0);

    auto* header = new QFrame(matrix);
    header->setObjectName(QStringLiteral("guideRoleMatrixHeader"));
    auto* headerRow = new QHBoxLayout(header);
    // Labels are made without a parent here; adding them to a layout already set on a widget makes
    // that widget their owner.
    headerRow->addWidget(guideLabel(QStringLiteral("Feature"), tone::ink, 0, true));
    const std::pair<const char*, QColor> roles[] = {
        {"Admin", tone::accent}, {"Manager", tone::success}, {"Cashier", tone::indigo}, {"Delivery", tone::purple}};
    for (const auto& [role, color] : roles) {
        QLabel* label = guideLabel(QString::fromLatin1(role), color, 0, true);
        label->setAlignment(Qt::AlignCenter);
        headerRow->addWidget(label);
    }
    setMatrixStretch(headerRow);
    column->addWidget(header);

    // Striped rows: every other one on a tint, the rest on the card's white.
    bool plain = true;
    for (const MatrixRow& entry : kMatrix) {
        auto* row = new QFrame(matrix);
        row->setObjectName(QStringLiteral("guideRoleMatrixRow"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        // The first row stays plain and the second is tinted, so the 13 rows come out as 7 plain
        // and 6 tinted.
        if (!plain) theme::setRole(row, Role::surfaceGround, tone::accentFaint);
        plain = !plain;
        auto* line = new QHBoxLayout(row);
        line->addWidget(guideLabel(QString::fromLatin1(entry.feature), tone::ink));
        for (const bool has : {entry.admin, entry.manager, entry.cashier, entry.delivery}) {
            QLabel* mark =
                guideLabel(has ? QStringLiteral("✓") : QStringLiteral("✕"), has ? tone::success : tone::inkFaint, 0, has);
            mark->setAlignment(Qt::AlignCenter);
            // The property keeps the yes or no on the label itself, so it can be read without
            // comparing glyphs.
            mark->setProperty("granted", has);
            line->addWidget(mark);
        }
        setMatrixStretch(line);
        column->addWidget(row);
    }
    return matrix;
}

// A one-line note on the usual path stands above the tiles. The tiles sit in a container of their
// own, so the flow layout arranges them apart from the note.
QWidget* buildGuideInvoiceLifecycle(QWidget* parent) {
    auto* lifecycle = new QWidget(parent);
    lifecycle->setObjectName(QStringLiteral("guideInvoiceLifecycle"));
    QVBoxLayout* column = flushColumn(lifecycle);

    auto* info = new QFrame(lifecycle);
    info->setAttribute(Qt::WA_StyledBackground, true);
    theme::setRole(info, Role::tintPanel);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->addWidget(guideLabel(QStringLiteral("ℹ"), tone::accent), 0);
    infoRow->addWidget(guideLabel(QStringLiteral("Standard retail: DRAFT → CONFIRMED → COMPLETED"), tone::primary), 1);
    column->addWidget(info);

    auto* tiles = new QWidget(lifecycle);
    auto* flow = new FlowLayout(tiles);
    for (const LifecycleTile& entry : kLifecycle) {
        const QColor& color = entry.color;
        auto* tile = new QFrame(tiles);
        tile->setObjectName(QStringLiteral("guideLifecycleTile"));
        // With margins of 6 on both sides, about 88 pixels are left for the text.
        tile->setFixedWidth(100);
        tile->setAttribute(Qt::WA_StyledBackground, true);
        theme::setRole(tile, Role::tintPanel, color);
        auto* text = new QVBoxLayout(tile);
        text->setContentsMargins(6, 6, 6, 6);
        // The texts go through fromUtf8, and the same colour serves the tile's role, its label and
        // its description.
        QLabel* label = guideLabel(QString::fromUtf8(entry.label), color, 0, true);
        label->setObjectName(QStringLiteral("guideLifecycleLabel"));
        text->addWidget(label);
        text->addWidget(guideLabel(QString::fromUtf8(entry.description), color, 8));
        flow->addWidget(tile);
    }
    column->addWidget(tiles);
    return lifecycle;
}

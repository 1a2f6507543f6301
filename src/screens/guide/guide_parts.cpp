#include "screens/guide/guide_parts.h"

#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

GuideTapTarget::GuideTapTarget(QWidget* parent) : QFrame(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, true);
}

void GuideTapTarget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_pressed = true;
    QFrame::mousePressEvent(event);
}

void GuideTapTarget::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    if (tapped) Q_EMIT activated();
}

void GuideTapTarget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat()) Q_EMIT activated();
        event->accept();
        return;
    default: QFrame::keyPressEvent(event);
    }
}

GuideFlowLayout::GuideFlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_gap(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

GuideFlowLayout::~GuideFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void GuideFlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* GuideFlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* GuideFlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int GuideFlowLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize GuideFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize GuideFlowLayout::sizeHint() const { return minimumSize(); }

void GuideFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int GuideFlowLayout::place(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        const QSize hint = item->sizeHint();
        if (x + hint.width() > area.right() + 1 && lineHeight > 0) {
            x = area.x();
            y += lineHeight + m_gap;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_gap;
        lineHeight = qMax(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

QLabel* guideLabel(const QString& text, const QColor& color, int pointSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    if (pointSize > 0) font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QColor guideTint(const QColor& color, double towardsWhite) {
    const auto mix = [&](int c) { return int(c + (255 - c) * towardsWhite); };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

QString guideIconGlyph(const QString& iconName) {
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
    return glyphs.value(iconName, QStringLiteral("•"));
}

namespace {

const QColor kGreen{0x2E, 0x7D, 0x32};
const QColor kGrey{0x9E, 0x9E, 0x9E};

struct MatrixRow {
    const char* feature;
    bool admin, manager, cashier, delivery;
};

constexpr MatrixRow kMatrix[] = {
    {"Create Invoices", true, true, true, false},          {"View Reports", true, true, false, false},
    {"Edit Inventory", true, true, false, false},          {"Purchases", true, true, false, false},
    {"Approve Returns", true, true, false, false},         {"Customer Mgmt", true, true, false, false},
    {"Supplier Mgmt", true, true, false, false},           {"Staff Directory", true, false, false, false},
    {"Payroll (Run/Disburse)", true, false, false, false}, {"User Accounts", true, false, false, false},
    {"Business Profile", true, false, false, false},       {"View Orders", true, true, true, true},
    {"Delivery Updates", true, true, false, true},
};

struct LifecycleTile {
    const char* label;
    const char* description;
    QRgb color;
};

const LifecycleTile kLifecycle[] = {
    {"DRAFT", "Saved, not\nconfirmed.", 0xFF546E7A},
    {"CONFIRMED", "Locked.\nStock reserved.", 0xFF1976D2},
    {"PICKING", "Items being\npicked.", 0xFFEF6C00},
    {"PICKED", "All items\nverified.", 0xFFEF6C00},
    {"READY FOR\nPICKUP", "Packed, awaiting\ncollection.", 0xFF00838F},
    {"READY FOR\nDELIVERY", "Assigned to\nexecutive.", 0xFF3949AB},
    {"OUT FOR\nDELIVERY", "En route\nto customer.", 0xFF3949AB},
    {"DELIVERED", "Customer\nreceived order.", 0xFF388E3C},
    {"COMPLETED", "Paid & closed.\nFinal state.", 0xFF388E3C},
    {"CANCELLED", "Voided.\nStock released.", 0xFFD32F2F},
    {"RETURNED", "Stock restored\non approval.", 0xFF7B1FA2},
};

// The feature column is one and a half times as wide as a role column.
void setMatrixStretch(QHBoxLayout* row) {
    row->setStretch(0, 3);
    for (int i = 1; i <= 4; ++i) row->setStretch(i, 2);
}

} // namespace

QWidget* buildGuideRoleMatrix(QWidget* parent) {
    auto* matrix = new QFrame(parent);
    matrix->setObjectName(QStringLiteral("guideRoleMatrix"));
    auto* column = new QVBoxLayout(matrix);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QFrame(matrix);
    header->setObjectName(QStringLiteral("guideRoleMatrixHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->addWidget(guideLabel(QStringLiteral("Feature"), QColor(0x26, 0x32, 0x38), 0, true));
    const std::pair<const char*, QColor> roles[] = {{"Admin", QColor(0x19, 0x76, 0xD2)},
                                                    {"Manager", QColor(0x38, 0x8E, 0x3C)},
                                                    {"Cashier", QColor(0x39, 0x49, 0xAB)},
                                                    {"Delivery", QColor(0x7B, 0x1F, 0xA2)}};
    for (const auto& [role, color] : roles) {
        QLabel* label = guideLabel(QString::fromLatin1(role), color, 0, true);
        label->setAlignment(Qt::AlignCenter);
        headerRow->addWidget(label);
    }
    setMatrixStretch(headerRow);
    column->addWidget(header);

    bool white = true;
    for (const MatrixRow& entry : kMatrix) {
        auto* row = new QFrame(matrix);
        row->setObjectName(QStringLiteral("guideRoleMatrixRow"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        row->setStyleSheet(QStringLiteral("#guideRoleMatrixRow { background: %1; }")
                               .arg(white ? QStringLiteral("#FFFFFF") : QStringLiteral("#F3F8FF")));
        white = !white;
        auto* line = new QHBoxLayout(row);
        line->addWidget(guideLabel(QString::fromLatin1(entry.feature), QColor(0x26, 0x32, 0x38)));
        for (const bool has : {entry.admin, entry.manager, entry.cashier, entry.delivery}) {
            QLabel* mark = guideLabel(has ? QStringLiteral("✓") : QStringLiteral("✕"), has ? kGreen : kGrey, 0, has);
            mark->setAlignment(Qt::AlignCenter);
            mark->setProperty("granted", has);
            line->addWidget(mark);
        }
        setMatrixStretch(line);
        column->addWidget(row);
    }
    return matrix;
}

QWidget* buildGuideInvoiceLifecycle(QWidget* parent) {
    auto* lifecycle = new QWidget(parent);
    lifecycle->setObjectName(QStringLiteral("guideInvoiceLifecycle"));
    auto* column = new QVBoxLayout(lifecycle);
    column->setContentsMargins(0, 0, 0, 0);

    auto* info = new QFrame(lifecycle);
    info->setAttribute(Qt::WA_StyledBackground, true);
    info->setStyleSheet(QStringLiteral("background: #E3F2FD; border-radius: 6px;"));
    auto* infoRow = new QHBoxLayout(info);
    infoRow->addWidget(guideLabel(QStringLiteral("ℹ"), QColor(0x19, 0x76, 0xD2)), 0);
    infoRow->addWidget(
        guideLabel(QStringLiteral("Standard retail: DRAFT → CONFIRMED → COMPLETED"), QColor(0x0D, 0x47, 0xA1)), 1);
    column->addWidget(info);

    auto* tiles = new QWidget(lifecycle);
    auto* flow = new GuideFlowLayout(tiles);
    for (const LifecycleTile& entry : kLifecycle) {
        const QColor color = QColor::fromRgba(entry.color);
        auto* tile = new QFrame(tiles);
        tile->setObjectName(QStringLiteral("guideLifecycleTile"));
        tile->setFixedWidth(100);
        tile->setAttribute(Qt::WA_StyledBackground, true);
        tile->setStyleSheet(QStringLiteral("#guideLifecycleTile { background: %1; border-radius: 6px; }")
                                .arg(guideTint(color, 0.88).name()));
        auto* text = new QVBoxLayout(tile);
        text->setContentsMargins(6, 6, 6, 6);
        QLabel* label = guideLabel(QString::fromUtf8(entry.label), color, 0, true);
        label->setObjectName(QStringLiteral("guideLifecycleLabel"));
        text->addWidget(label);
        text->addWidget(guideLabel(QString::fromUtf8(entry.description), color, 8));
        flow->addWidget(tile);
    }
    column->addWidget(tiles);
    return lifecycle;
}

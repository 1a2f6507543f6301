#include "screens/billing/batch_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "screens/billing/batch_choice.h"
#include "widgets/keyboard_list_view.h"
#include "utils/number_forms.h"
#include "widgets/bill_parts.h"

namespace billing {

BatchSheet::BatchSheet(const Product& product, std::vector<ProductBatch> batches, const QDateTime& deviceNow,
                       bool desktop, QWidget* context)
    : BottomSheet(context, QStringLiteral("batchSheet"),
                  {.name = QStringLiteral("batchSheetCard"), .heightShare = 0.8}),
      m_product(product), m_batches(std::move(batches)), m_now(deviceNow), m_desktop(desktop) {
    QVBoxLayout* column = this->column();
    column->setContentsMargins(20, 16, 20, 16);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* label = new QLabel(QStringLiteral("Select Batch for"), card());
    label->setStyleSheet(BillParts::mutedTextStyle());
    auto* name = new QLabel(product.name, card());
    name->setObjectName(QStringLiteral("productName"));
    name->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    titles->addWidget(label);
    titles->addWidget(name);
    header->addLayout(titles, 1);
    if (m_desktop) {
        auto* hint = new QLabel(QStringLiteral("↑↓ Navigate  ·  ↵ Select"), card());
        hint->setObjectName(QStringLiteral("keyHint"));
        hint->setStyleSheet(BillParts::mutedTextStyle());
        header->addWidget(hint, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    column->addLayout(header);
    m_list = new KeyboardListView([this](int i, bool on) { return row(i, on); }, [this](int i) { choose(i); }, card());
    column->addWidget(m_list, 1);
    m_list->replaceRows(int(m_batches.size()));
}

QWidget* BatchSheet::row(int index, bool highlighted) {
    const ProductBatch& b = m_batches[size_t(index)];
    const ExpiryStatus status = expiryStatus(b, m_now);
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("batchRow"));
    frame->setProperty("highlighted", highlighted);
    static const QString on = BillParts::listRowStyle(u"batchRow", true);
    static const QString off = BillParts::listRowStyle(u"batchRow", false);
    frame->setStyleSheet(highlighted ? on : off);
    auto* layout = new QHBoxLayout(frame);
    auto* left = new QVBoxLayout;
    auto* number = new QLabel(QStringLiteral("BATCH: ") + b.batchNumber, frame);
    number->setStyleSheet(QStringLiteral("font-weight: 700;"));
    const QString expiry = b.expiryDate ? QLocale::c().toString(b.expiryDate->date(), QStringLiteral("MMM yyyy"))
                                        : QStringLiteral("No expiry");
    auto* exp = new QLabel(QStringLiteral("EXP: ") + expiry, frame);
    exp->setObjectName(QStringLiteral("expiryText"));
    exp->setStyleSheet(QStringLiteral("color: %1;").arg(status.colour.name()));
    auto* tag = new QLabel(status.label, frame);
    tag->setObjectName(QStringLiteral("expiryStatus"));
    tag->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 600;").arg(status.colour.name()));
    left->addWidget(number);
    auto* expiryRow = new QHBoxLayout;
    expiryRow->addWidget(exp);
    expiryRow->addWidget(tag);
    expiryRow->addStretch(1);
    left->addLayout(expiryRow);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    auto* price = new QLabel(NumberForms::screenMoney(b.mrp), frame);
    price->setStyleSheet(QStringLiteral("font-weight: 700;"));
    right->addWidget(price, 0, Qt::AlignRight);
    right->addWidget(new QLabel(QStringLiteral("Stock: %1 %2").arg(b.quantityAvailable).arg(m_product.unit), frame), 0,
                     Qt::AlignRight);
    layout->addLayout(right);
    if (m_desktop && highlighted) {
        auto* mark = new QLabel(QStringLiteral("↵"), frame);
        mark->setObjectName(QStringLiteral("enterMark"));
        layout->addWidget(mark);
    }
    return frame;
}

void BatchSheet::choose(int index) {
    const ProductBatch batch = m_batches[size_t(index)];
    accept();
    Q_EMIT chosen(batch);
}

} // namespace billing

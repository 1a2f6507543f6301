#include "screens/catalogue/loss_batch_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "widgets/keyboard_list_view.h"
#include "widgets/theme_roles.h"
#include "widgets/bill_parts.h"

LossBatchSheet::LossBatchSheet(const Product& product, std::vector<ProductBatch> batches, QWidget* context)
    : BottomSheet(context, QStringLiteral("lossBatchSheet"),
                  {.name = QStringLiteral("lossBatchSheetCard"), .heightShare = 0.7}),
      m_batches(std::move(batches)) {
    addHandle();
    QVBoxLayout* column = this->column();
    auto* heading = new QLabel(QStringLiteral("Select Batch: ") + product.name, card());
    heading->setObjectName(QStringLiteral("heading"));
    heading->setTextFormat(Qt::PlainText);
    theme::setRole(heading, Role::title);
    column->addWidget(heading);
    m_list = new KeyboardListView([this](int i, bool on) { return row(i, on); }, [this](int i) { choose(i); }, card());
    column->addWidget(m_list, 1);
    m_list->replaceRows(int(m_batches.size()));
}

QString LossBatchSheet::rowSubtitle(const ProductBatch& b) {
    const QString expiry = b.expiryDate ? QLocale::c().toString(b.expiryDate->date(), QStringLiteral("MMM yyyy"))
                                        : QStringLiteral("No expiry");
    return QStringLiteral("Exp: %1 | Stock: %2").arg(expiry).arg(b.quantityAvailable);
}

QWidget* LossBatchSheet::row(int index, bool highlighted) {
    const ProductBatch& b = m_batches[size_t(index)];
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("lossBatchRow"));
    frame->setProperty("highlighted", highlighted);
    theme::setRole(frame, highlighted ? Role::listRowSelected : Role::listRow);
    auto* layout = new QHBoxLayout(frame);
    auto* text = new QVBoxLayout;
    auto* number = new QLabel(QStringLiteral("Batch: ") + b.batchNumber, frame);
    number->setObjectName(QStringLiteral("number"));
    number->setTextFormat(Qt::PlainText);
    theme::setRole(number, Role::strong);
    text->addWidget(number);
    auto* sub = new QLabel(rowSubtitle(b), frame);
    sub->setObjectName(QStringLiteral("subtitle"));
    text->addWidget(sub);
    layout->addLayout(text, 1);
    if (highlighted) layout->addWidget(new QLabel(QStringLiteral("↵"), frame));
    return frame;
}

void LossBatchSheet::choose(int index) {
    const ProductBatch batch = m_batches[size_t(index)];
    accept();
    Q_EMIT chosen(batch);
}

#include "screens/catalogue/loss_batch_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/keyboard_list_view.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"
#include "screens/billing/bill_parts.h"

LossBatchSheet::LossBatchSheet(const Product& product, std::vector<ProductBatch> batches, QWidget* context)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      m_batches(std::move(batches)) {
    setObjectName(QStringLiteral("lossBatchSheet"));
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    QWidget* window = parentWidget();
    const QRect area = window ? window->geometry() : QRect(0, 0, 1280, 800);
    setGeometry(area);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("lossBatchSheetCard"));
    m_card->setStyleSheet(AppTheme::css(u"#lossBatchSheetCard { background: @surface; border-top-left-radius: 16px; "
                                        "border-top-right-radius: 16px; }"));
    m_card->setMaximumHeight(int(area.height() * 0.7));
    outer->addWidget(m_card);
    auto* column = new QVBoxLayout(m_card);
    auto* handle = new QFrame(m_card);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(AppTheme::css(u"background: @inkFaint; border-radius: 2px;"));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(QStringLiteral("Select Batch: ") + product.name, m_card);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    column->addWidget(heading);
    m_list = new KeyboardListView([this](int i, bool on) { return row(i, on); }, [this](int i) { choose(i); }, m_card);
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
    static const QString on = BillParts::listRowStyle(u"lossBatchRow", true);
    static const QString off = BillParts::listRowStyle(u"lossBatchRow", false);
    frame->setStyleSheet(highlighted ? on : off);
    auto* layout = new QHBoxLayout(frame);
    auto* text = new QVBoxLayout;
    auto* number = new QLabel(QStringLiteral("Batch: ") + b.batchNumber, frame);
    number->setObjectName(QStringLiteral("number"));
    number->setTextFormat(Qt::PlainText);
    number->setStyleSheet(QStringLiteral("font-weight: 700;"));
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

void LossBatchSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), tone::shadow);
}

void LossBatchSheet::mousePressEvent(QMouseEvent* event) {
    if (!m_card->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

#include "screens/returns/invoice_search_delegate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "services/billing/sales_return_service.h"
#include "utils/money.h"
#include "widgets/run_async.h"
#include "utils/number_forms.h"
#include "widgets/app_theme.h"

InvoiceSearchDelegate::InvoiceSearchDelegate(SalesReturnService& returns, QWidget* parent)
    : SearchPage(QStringLiteral("Search"), parent), m_returns(returns) {
    setObjectName(QStringLiteral("InvoiceSearchDelegate"));
    start();
}

QString InvoiceSearchDelegate::subtitleOf(const Invoice& invoice) {
    return invoice.customerName + QStringLiteral(" • ") +
           QLocale(QLocale::English).toString(invoice.invoiceDate.date(), QStringLiteral("dd MMM yyyy"));
}

void InvoiceSearchDelegate::rebuild(const QString& query, quint64 generation) {
    showBusy();
    SalesReturnService* returns = &m_returns;
    runAsync(
        this, [returns, query] { return returns->searchInvoices(query); },
        [this, generation](AsyncResult<std::vector<Invoice>> result) {
            if (!isNewest(generation)) return;
            m_results.clear();
            if (!result.ok()) {
                showMessage(QStringLiteral("🧾"), result.message(), QString());
            } else if (result.value->empty()) {
                showMessage(QStringLiteral("🧾"), QStringLiteral("No matching invoices found"), QString());
            } else {
                m_results = std::move(*result.value);
                showRows(int(m_results.size()));
            }
        });
}

QWidget* InvoiceSearchDelegate::buildRow(int index, bool highlighted) {
    const Invoice& invoice = m_results[size_t(index)];
    QFrame* frame = rowFrame(highlighted);
    static const QString highlightedStyle =
        AppTheme::css(u"#searchRow { border: 2px solid @warningSoft; border-radius: 8px; background: @warningTint; }");
    if (highlighted) frame->setStyleSheet(highlightedStyle);
    auto* layout = new QHBoxLayout(frame);
    auto* badge = new QLabel(QStringLiteral("🧾"), frame);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(36, 36);
    static const QString badgeStyle = AppTheme::css(u"border-radius: 18px; background: @warningTint;");
    badge->setStyleSheet(badgeStyle);
    layout->addWidget(badge);
    auto* text = new QVBoxLayout;
    auto* number = new QLabel(invoice.invoiceNo, frame);
    number->setStyleSheet(QStringLiteral("font-weight: 700;"));
    text->addWidget(number);
    auto* subtitle = new QLabel(subtitleOf(invoice), frame);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    text->addWidget(subtitle);
    layout->addLayout(text, 1);
    auto* total = new QLabel(NumberForms::screenMoney(invoice.totalAmount), frame);
    total->setObjectName(QStringLiteral("total"));
    layout->addWidget(total);
    endRow(layout, highlighted);
    return frame;
}

void InvoiceSearchDelegate::chooseRow(int index) { close(std::any(m_results[size_t(index)])); }

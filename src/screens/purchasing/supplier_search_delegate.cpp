#include "screens/purchasing/supplier_search_delegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "services/purchasing/supplier_service.h"
#include "widgets/busy_spinner.h"
#include "widgets/keyboard_list_view.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/theme_tones.h"
#include "screens/billing/bill_parts.h"

namespace receipt {

SupplierSearchDelegate::SupplierSearchDelegate(SupplierService& suppliers, QWidget* parent)
    : QWidget(parent), m_suppliers(suppliers) {
    setObjectName(QStringLiteral("SupplierSearchDelegate"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setToolTip(QStringLiteral("Back"));
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search suppliers by name, phone or GSTIN"));
    m_clear = new QPushButton(QStringLiteral("✕"), this);
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->hide();
    auto* add = new QPushButton(QStringLiteral("+"), this);
    add->setToolTip(QStringLiteral("Add New Supplier"));
    bar->addWidget(back);
    bar->addWidget(m_search, 1);
    bar->addWidget(m_clear);
    bar->addWidget(add);
    outer->addLayout(bar);

    m_body = new QStackedWidget(this);
    auto* busy = new QWidget(m_body);
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(tone::action, 32, busy), 0, Qt::AlignCenter);
    m_list = new KeyboardListView([this](int i, bool on) { return row(i, on); },
                                  [this](int i) { choose(m_results[size_t(i)]); }, m_body);
    auto* empty = new QWidget(m_body);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    m_emptyTitle = new QLabel(empty);
    m_emptyTitle->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    m_emptyLine = new QLabel(empty);
    auto* registerButton = new QPushButton(QStringLiteral("Register New Supplier"), empty);
    emptyLayout->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(m_emptyLine, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(registerButton, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_body->addWidget(busy);
    m_body->addWidget(m_list);
    m_body->addWidget(empty);
    outer->addWidget(m_body, 1);

    connect(back, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    connect(m_clear, &QPushButton::clicked, m_search, &QLineEdit::clear);
    connect(add, &QPushButton::clicked, this, &SupplierSearchDelegate::registerNew);
    connect(registerButton, &QPushButton::clicked, this, &SupplierSearchDelegate::registerNew);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        runQuery();
    });
    m_search->setFocus();
    runQuery();
}

QString SupplierSearchDelegate::emptyTitle() const {
    return m_body->currentIndex() == 2 ? m_emptyTitle->text() : QString();
}

void SupplierSearchDelegate::runQuery() {
    const QString query = m_search->text();
    const quint64 generation = ++m_generation;
    m_searching = true;
    m_body->setCurrentIndex(0);
    SupplierService* suppliers = &m_suppliers;
    runAsync(
        this,
        [suppliers, query] {
            return query.isEmpty() ? suppliers->getAllSuppliers() : suppliers->searchSuppliers(query);
        },
        [this, query, generation](AsyncResult<std::vector<Supplier>> result) {
            // Only the answer to the latest query is shown.
            if (generation != m_generation) return;
            m_searching = false;
            m_results = result.ok() ? *result.value : std::vector<Supplier>{};
            if (m_results.empty()) {
                m_emptyTitle->setText(query.isEmpty()
                                          ? QStringLiteral("Search Suppliers")
                                          : QStringLiteral("No suppliers found matching \"%1\"").arg(query));
                m_emptyLine->setText(query.isEmpty()
                                         ? QStringLiteral("Start typing supplier name or contact info")
                                         : QStringLiteral("Try a different name or register a new supplier"));
                m_body->setCurrentIndex(2);
            } else {
                m_list->setCount(int(m_results.size()));
                m_body->setCurrentIndex(1);
            }
            Q_EMIT resultsShown();
        });
}

QWidget* SupplierSearchDelegate::row(int index, bool highlighted) {
    const Supplier& s = m_results[size_t(index)];
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("supplierRow"));
    static const QString on = BillParts::listRowStyle(u"supplierRow", true);
    static const QString off = BillParts::listRowStyle(u"supplierRow", false);
    frame->setStyleSheet(highlighted ? on : off);
    auto* layout = new QHBoxLayout(frame);
    layout->addWidget(new QLabel(QStringLiteral("🏢"), frame));
    auto* text = new QVBoxLayout;
    auto* name = new QLabel(s.name, frame);
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    text->addWidget(name);
    text->addWidget(new QLabel(QStringLiteral("☎ ") + s.phone.value_or(QStringLiteral("No contact info")), frame));
    if (s.email && !s.email->isEmpty()) text->addWidget(new QLabel(QStringLiteral("@ ") + *s.email, frame));
    layout->addLayout(text, 1);
    if (highlighted && Responsive::isDesktop(this)) layout->addWidget(new QLabel(QStringLiteral("↵"), frame));
    return frame;
}

void SupplierSearchDelegate::choose(const Supplier& supplier) {
    if (AppRouter* router = AppRouter::of(this)) router->maybePop(std::any(supplier));
}

void SupplierSearchDelegate::registerNew() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<SupplierSearchDelegate> self(this);
    router->push(QStringLiteral("/suppliers/add"), {}, [self](const std::any& result) {
        if (const auto* supplier = std::any_cast<Supplier>(&result); supplier && self) self->choose(*supplier);
    });
}

} // namespace receipt

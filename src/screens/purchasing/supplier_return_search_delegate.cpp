#include "screens/purchasing/supplier_return_search_delegate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "services/purchasing/purchase_return_service.h"
#include "widgets/busy_spinner.h"
#include "widgets/keyboard_list_view.h"
#include "widgets/run_async.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"

namespace {
constexpr int kBusyPage = 0;
constexpr int kListPage = 1;
constexpr int kEmptyPage = 2;
} // namespace

SupplierReturnSearchDelegate::SupplierReturnSearchDelegate(PurchaseReturnService& returns, QWidget* parent)
    : QWidget(parent), m_returns(returns) {
    setObjectName(QStringLiteral("SupplierReturnSearchDelegate"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setToolTip(QStringLiteral("Back"));
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search suppliers"));
    m_clear = new QPushButton(QStringLiteral("✕"), this);
    m_clear->setToolTip(QStringLiteral("Clear"));
    bar->addWidget(back);
    bar->addWidget(m_search, 1);
    bar->addWidget(m_clear);
    outer->addLayout(bar);

    m_body = new QStackedWidget(this);
    auto* busy = new QWidget(m_body);
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(tone::action, 32, busy), 0, Qt::AlignCenter);
    m_list = new KeyboardListView([this](int i, bool on) { return row(i, on); },
                                  [this](int i) { choose(m_results[size_t(i)]); }, m_body);
    auto* empty = new QLabel(QStringLiteral("No matching suppliers found"), m_body);
    empty->setAlignment(Qt::AlignCenter);
    m_body->insertWidget(kBusyPage, busy);
    m_body->insertWidget(kListPage, m_list);
    m_body->insertWidget(kEmptyPage, empty);
    outer->addWidget(m_body, 1);

    connect(back, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    connect(m_clear, &QPushButton::clicked, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, this, &SupplierReturnSearchDelegate::runQuery);
    m_search->setFocus();
    runQuery();
}

bool SupplierReturnSearchDelegate::showsNoMatch() const { return m_body->currentIndex() == kEmptyPage; }

void SupplierReturnSearchDelegate::runQuery() {
    const QString query = m_search->text();
    const quint64 generation = ++m_generation;
    m_searching = true;
    m_body->setCurrentIndex(kBusyPage);
    PurchaseReturnService* returns = &m_returns;
    runAsync(
        this, [returns, query] { return returns->searchSuppliers(query); },
        [this, generation](AsyncResult<std::vector<Supplier>> result) {
            // Only the answer to the latest query is shown.
            if (generation != m_generation) return;
            m_searching = false;
            m_results = result.ok() ? *result.value : std::vector<Supplier>{};
            if (m_results.empty()) {
                m_body->setCurrentIndex(kEmptyPage);
            } else {
                m_list->setCount(int(m_results.size()));
                m_body->setCurrentIndex(kListPage);
            }
            Q_EMIT resultsShown();
        });
}

QWidget* SupplierReturnSearchDelegate::row(int index, bool highlighted) {
    const Supplier& s = m_results[size_t(index)];
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("supplierRow"));
    static const QString on = AppTheme::css(u"#supplierRow { background: @line; border-radius: 8px; }");
    frame->setStyleSheet(highlighted ? on : QStringLiteral("#supplierRow { border-radius: 8px; }"));
    auto* layout = new QHBoxLayout(frame);
    layout->addWidget(new QLabel(QStringLiteral("🏢"), frame));
    auto* text = new QVBoxLayout;
    auto* name = new QLabel(s.name, frame);
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    text->addWidget(name);
    const bool hasPhone = s.phone && !s.phone->isEmpty();
    text->addWidget(new QLabel(hasPhone ? *s.phone : QStringLiteral("No phone"), frame));
    layout->addLayout(text, 1);
    layout->addWidget(new QLabel(QStringLiteral("›"), frame));
    return frame;
}

void SupplierReturnSearchDelegate::choose(const Supplier& supplier) {
    if (AppRouter* router = AppRouter::of(this)) router->maybePop(std::any(supplier));
}

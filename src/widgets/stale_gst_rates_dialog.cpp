/*
 * Lists products in a tree grouped by code and sends one new rate for the ticked ones to the
 * product service. The constructor builds the widgets and starts load, whose result goes to fill.
 * Each tick or change of rate then runs refreshActions, which alone decides whether the button is
 * on and whether repricing is ticked. The tree's check states are the only record of the
 * selection: selectedIds reads them afresh when apply needs them.
 */
#include "widgets/stale_gst_rates_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "widgets/product_form_rules.h"
#include "services/inventory/gst_rate_rules.h"
#include "services/inventory/product_service.h"
#include "services/statutory/statutory_tables.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

namespace {
constexpr int kIdRole = Qt::UserRole;
// The product's present rate as a number, beside its id on column 0, so refreshActions can compare
// rates without parsing the shown text.
constexpr int kRateRole = Qt::UserRole + 1;
} // namespace

StaleGstRatesDialog::StaleGstRatesDialog(ProductService& products, QWidget* parent)
    : QDialog(parent), m_products(products) {
    setObjectName(QStringLiteral("staleGstRatesDialog"));
    setWindowTitle(QStringLiteral("GST rates no longer in force"));
    auto* v = new QVBoxLayout(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("staleRatesStatus"));
    m_status->setWordWrap(true);
    v->addWidget(m_status);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("staleRatesTree"));
    m_tree->setHeaderLabels({QStringLiteral("HSN / Product"), QStringLiteral("GST %"), QStringLiteral("Note")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    v->addWidget(m_tree, 1);

    auto* actions = new QHBoxLayout;
    actions->addWidget(new QLabel(QStringLiteral("New GST rate"), this));
    m_rate = new QComboBox(this);
    m_rate->setObjectName(QStringLiteral("newGstRate"));
    // The text carries the percent sign while the item's data holds the bare number, which is what
    // refreshActions and apply read.
    for (const QString& rate : ProductFormRules::gstRateChoices(m_products.today()))
        m_rate->addItem(rate + u'%', rate.toDouble());
    actions->addWidget(m_rate);
    m_reprice = new QCheckBox(QStringLiteral("Carry the tax change into MRP and sale price"), this);
    m_reprice->setObjectName(QStringLiteral("repriceBatches"));
    actions->addWidget(m_reprice, 1);
    m_apply = new QPushButton(QStringLiteral("Change rate"), this);
    m_apply->setObjectName(QStringLiteral("applyRate"));
    actions->addWidget(m_apply);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    actions->addWidget(close);
    v->addLayout(actions);

    // itemChanged reports changes of text and data as well as ticks, which is why fill silences
    // the tree while it builds the rows.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this] { refreshActions(); });
    connect(m_rate, &QComboBox::currentIndexChanged, this, [this] { refreshActions(); });
    connect(m_apply, &QPushButton::clicked, this, &StaleGstRatesDialog::apply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 480);
    // Comes last because load and fill write to the label, the button, the tree and the rate box
    // made above.
    load();
}

// Only 1 takes the singular; an empty list reads "0 products carry…".
QString StaleGstRatesDialog::countText(qint64 count) {
    return count == 1 ? QStringLiteral("1 product carries a GST rate no longer in force")
                      : QStringLiteral("%1 products carry a GST rate no longer in force").arg(count);
}

void StaleGstRatesDialog::load() {
    m_status->setText(QStringLiteral("Loading…"));
    m_apply->setEnabled(false);
    // The work captures the service pointer and not the dialog, so it touches no widget; only the
    // second callback does.
    ProductService* products = &m_products;
    runAsync(
        this, [products] { return products->getProductsAtRatesNotInForce(); },
        [this](AsyncResult<std::vector<Product>> result) {
            if (result.ok())
                fill(*result.value);
            else
                m_status->setText(result.message());
            // Sent after a failure too. In that case refreshActions has not run, so the button
            // stays off as set above.
            Q_EMIT loaded();
        });
}

void StaleGstRatesDialog::fill(const std::vector<Product>& products) {
    // Copied before grouping, because byCode holds pointers into m_shown; the vector must not
    // change while the rows are built.
    m_shown = products;
    // Without this, each text, flag and tick set below could run refreshActions on a half-built
    // tree. The explicit call at the end of fill makes up for the silenced signals.
    const QSignalBlocker quiet(m_tree);
    m_tree->clear();
    std::map<QString, std::vector<const Product*>> byCode;
    // A product without a code goes under the empty key, which the map sorts first and which is
    // headed "No HSN code".
    for (const Product& p : m_shown) byCode[p.hsnCode.value_or(QString())].push_back(&p);
    const QDate today = m_products.today();
    for (const auto& [code, list] : byCode) {
        auto* group = new QTreeWidgetItem(m_tree);
        group->setText(0, (code.isEmpty() ? QStringLiteral("No HSN code") : QStringLiteral("HSN ") + code) +
                              QStringLiteral("  (%1)").arg(list.size()));
        // Auto-tristate links the levels: ticking the code ticks its products, and ticking some of
        // them leaves the code partially checked.
        group->setFlags(group->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        group->setCheckState(0, Qt::Unchecked);
        for (const Product* p : list) {
            auto* item = new QTreeWidgetItem(group);
            item->setText(0, p->name);
            item->setText(1,
                          ProductFormRules::normalizeGstRate(QString::number(p->gstRate.value_or(0), 'g', 6)) + u'%');
            item->setText(2, GstRateRules::staleNote(p->gstRate, today));
            item->setData(0, kIdRole, p->productId);
            // A missing rate counts as 0, so ticking such a product keeps repricing from being
            // ticked by default: no new rate of 0 or more lies below it.
            item->setData(0, kRateRole, p->gstRate.value_or(0));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
        group->setExpanded(true);
    }
    m_status->setText(countText(qint64(m_shown.size())));
    refreshActions();
}

// Reads the product rows alone. The code rows carry no id, and a partially checked one says
// nothing about which products are meant.
QStringList StaleGstRatesDialog::selectedIds() const {
    QStringList ids;
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = m_tree->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->checkState(0) == Qt::Checked) ids << group->child(i)->data(0, kIdRole).toString();
    }
    return ids;
}

// Scans the ticked products and sets both the repricing box and the button. It overwrites the box
// on every run, so a choice the user makes there holds until the next tick or change of rate.
void StaleGstRatesDialog::refreshActions() {
    const double newRate = m_rate->currentData().toDouble();
    bool any = false, allFall = true;
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = m_tree->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            const QTreeWidgetItem* item = group->child(i);
            if (item->checkState(0) != Qt::Checked) continue;
            any = true;
            // One product that does not fall is enough to clear this. With 28 and 12 ticked and 18
            // chosen, 18 < 28 holds but 18 < 12 does not, so the box is left unticked; with 28
            // alone it is ticked. An equal rate is no fall.
            allFall = allFall && newRate < item->data(0, kRateRole).toDouble();
        }
    }
    // A tax that falls is passed on to the buyer unless the user says otherwise.
    m_reprice->setChecked(any && allFall);
    m_apply->setEnabled(any && m_rate->currentIndex() >= 0);
}

void StaleGstRatesDialog::apply() {
    // The ids, the rate and the repricing choice are copied before the work starts, so later
    // changes in the widgets do not alter the request.
    const QStringList ids = selectedIds();
    if (ids.isEmpty() || m_rate->currentIndex() < 0) return;
    const double rate = m_rate->currentData().toDouble();
    const bool reprice = m_reprice->isChecked();
    m_apply->setEnabled(false);
    ProductService* products = &m_products;
    runAsync(
        this, [products, ids, rate, reprice] { return products->rerateProducts(ids, rate, reprice); },
        [this](AsyncResult<int> result) {
            // A failure leaves the dialog open with its ticks, and refreshActions turns the button
            // on again for another try.
            if (!result.ok()) {
                SnackBar::showError(this, result.message());
                refreshActions();
                Q_EMIT rerated(0);
                return;
            }
            // Sent before accept, so listeners hear the count before the dialog finishes.
            Q_EMIT rerated(*result.value);
            accept();
        });
}

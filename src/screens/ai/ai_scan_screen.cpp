#include "screens/ai/ai_scan_screen.h"

#include <QBoxLayout>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <algorithm>
#include <cmath>

#include "config/app_router.h"
#include "screens/ai/product_scan_search_delegate.h"
#include "screens/ai/scan_pick_panel.h"
#include "screens/ai/scanning_laser_view.h"
#include "services/ai/ai_scan_service.h"
#include "services/ai/product_matcher_service.h"
#include "services/cloud/cloud_http_client.h"
#include "services/inventory/product_suggestion_service.h"
#include "widgets/app_theme.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/whole_number_input_formatter.h"

namespace {

constexpr int kLinkMessageMs = 4000;

} // namespace

AiScanScreen::AiScanScreen(Services services, std::shared_ptr<ImagePicker> picker, QWidget* parent)
    : QWidget(parent), m_services(services), m_picker(std::move(picker)) {
    setObjectName(QStringLiteral("AiScanScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());

    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    m_pick = new ScanPickPanel(
        {QStringLiteral("Smart Invoice Entry"),
         QStringLiteral("Scan any prescription, handwritten order list, or printed docket. Quarno AI automatically "
                        "identifies products, quantities, and dosage forms, matching them to your real-time stock "
                        "catalog."),
         {QStringLiteral("Instant extraction of items & quantities"),
          QStringLiteral("Smart search & stock catalog mapping"),
          QStringLiteral("Direct draft sales invoice generation")},
         QStringLiteral("⎙"),
         QStringLiteral("Select or Capture List Image")},
        this);
    connect(m_pick, &ScanPickPanel::pickRequested, this, &AiScanScreen::pickAndScan);
    m_pages->addWidget(scanPickPage(m_pick, this));

    m_scanningPage = new QWidget(this);
    m_scanningLayout = new QVBoxLayout(m_scanningPage);
    m_scanningLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_scanningPage);

    m_reviewPage = buildReviewPage();
    m_pages->addWidget(m_reviewPage);

    setPhase(ScanPhase::pick);
    applyWidth();
}

AiScanScreen::~AiScanScreen() {
    // A reading still on its way is of no use to anyone now.
    if (m_scanToken) m_scanToken->cancel();
}

QWidget* AiScanScreen::buildAppBar() {
    QWidget* bar = nullptr;
    QHBoxLayout* layout = scanAppBar(this, bar, QStringLiteral("✕"), QStringLiteral("Close"),
                                     QStringLiteral("Scan Prescription / List"));
    m_rescan = new QPushButton(QStringLiteral("⟳ Rescan"), bar);
    m_rescan->setObjectName(QStringLiteral("rescan"));
    connect(m_rescan, &QPushButton::clicked, this, &AiScanScreen::rescan);
    layout->addWidget(m_rescan);
    return bar;
}

QWidget* AiScanScreen::buildReviewPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_reviewBody = new QWidget(page);
    m_reviewLayout = new QVBoxLayout(m_reviewBody);
    m_reviewLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_reviewBody, 1);

    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("scanBottomBar"));
    bar->setStyleSheet(QStringLiteral("#scanBottomBar { background: white; border-top: 1px solid #e5e7eb; }"));
    m_bottomBar = new QBoxLayout(QBoxLayout::LeftToRight, bar);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), bar);
    m_cancelButton->setObjectName(QStringLiteral("cancelScan"));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    m_confirm = new QPushButton(QStringLiteral("🧾 Create Draft Invoice"), bar);
    m_confirm->setObjectName(QStringLiteral("createDraft"));
    m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; "
                                            "padding: 10px 18px; font-weight: 700; } "
                                            "QPushButton:disabled { background: #cfd8dc; }")
                                 .arg(AppTheme::primary.name()));
    connect(m_confirm, &QPushButton::clicked, this, &AiScanScreen::confirmDraft);
    m_bottomBar->addStretch(1);
    m_bottomBar->addWidget(m_cancelButton);
    m_bottomBar->addWidget(m_confirm);
    layout->addWidget(bar);
    return page;
}

QString AiScanScreen::errorText() const { return m_pick->error(); }

QLineEdit* AiScanScreen::quantityField(int position) const {
    const auto it = m_quantities.find(position);
    return it == m_quantities.end() ? nullptr : it->second;
}

bool AiScanScreen::isSellable(const AiMatchedItem& line) {
    return line.product && line.product->totalStock >= 1 && line.batch;
}

int AiScanScreen::confirmedQuantity(const QString& text, int scanned) {
    const QString typed = text.trimmed();
    qint64 value = scanned;
    if (!typed.isEmpty()) {
        bool ok = false;
        value = typed.toLongLong(&ok);
        // Digits too many to read are more than any line can take.
        if (!ok) {
            const bool digits = std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isDigit(); });
            value = digits ? kMaxQuantity : scanned;
        }
    }
    return int(std::clamp<qint64>(value, 1, kMaxQuantity));
}

QString AiScanScreen::scannedQuantityText(double quantity) {
    if (std::isfinite(quantity) && quantity == std::floor(quantity)) return QString::number(qint64(quantity));
    return QString::number(quantity, 'f', 1);
}

// ---- phases ---------------------------------------------------------------------------------------

void AiScanScreen::setPhase(ScanPhase phase) {
    m_phase = phase;
    m_rescan->setVisible(phase == ScanPhase::review);
    if (phase != ScanPhase::scanning) {
        // The waiting view goes with its driver and tips.
        while (QLayoutItem* item = m_scanningLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    switch (phase) {
    case ScanPhase::pick:
        m_pages->setCurrentIndex(0);
        break;
    case ScanPhase::scanning: {
        auto* view = new ScanningLaserView(ScanningLaserView::Look::saleList);
        m_scanningLayout->addWidget(ScanningLaserView::centred(view, m_scanningPage));
        m_pages->setCurrentIndex(1);
        break;
    }
    case ScanPhase::review:
        m_pages->setCurrentIndex(2);
        break;
    }
}

void AiScanScreen::showPick(const QString& error) {
    m_pick->setError(error);
    setPhase(ScanPhase::pick);
}

void AiScanScreen::setConfirming(bool confirming) {
    m_confirming = confirming;
    m_confirm->setEnabled(!confirming);
    m_rescan->setEnabled(!confirming);
    m_cancelButton->setEnabled(!confirming);
}

void AiScanScreen::rescan() {
    if (m_confirming) return;
    ++m_generation;
    m_lines.clear();
    for (auto& [position, field] : m_quantities) delete field;
    m_quantities.clear();
    rebuildReview();
    showPick(QString());
}

void AiScanScreen::pickAndScan(ImagePicker::Source source) {
    if (m_phase != ScanPhase::pick || m_picking) return;
    if (!m_folder.isValid()) {
        SnackBar::showError(this, QStringLiteral("The photo cannot be kept for the scan: no temporary folder."));
        return;
    }
    m_picking = true;
    m_picker->pickImage(source, m_folder.path(), this, [this](const ImagePicker::Picked& picked) {
        m_picking = false;
        if (picked.cancelled()) return;
        if (!picked.picked()) {
            SnackBar::showError(this, picked.failure);
            return;
        }
        scan(picked.path);
    });
}

void AiScanScreen::scan(const QString& path) {
    m_pick->setError(QString());
    setPhase(ScanPhase::scanning);
    auto token = std::make_shared<HttpCancelToken>();
    m_scanToken = token;
    AiScanService* scanner = &m_services.scan;
    runAsync(
        this,
        [scanner, path, token] {
            ScanOutcome outcome;
            const std::vector<AiScannedItem> items = scanner->scanImage(path, token);
            if (items.empty()) return outcome;
            outcome.read = true;
            outcome.lines = scanner->matchProducts(items);
            return outcome;
        },
        [this, token](AsyncResult<ScanOutcome> result) {
            if (m_scanToken != token) return;
            m_scanToken.reset();
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("AiScanScreen: scan failed: ") + result.message();
                showPick(kScanFailed);
            } else if (!result.value->read) {
                showPick(kNothingRead);
            } else {
                showReview(std::move(result.value->lines));
            }
        });
}

void AiScanScreen::showReview(std::vector<AiMatchedItem> lines) {
    for (auto& [position, field] : m_quantities) delete field;
    m_quantities.clear();
    ++m_generation;
    m_lines = std::move(lines);
    for (int i = 0; i < int(m_lines.size()); ++i)
        if (isSellable(m_lines[std::size_t(i)])) newQuantityField(i, m_lines[std::size_t(i)].quantity);
    rebuildReview();
    setPhase(ScanPhase::review);
}

// ---- corrections and the hand-over ------------------------------------------------------------------

void AiScanScreen::remapProduct(int position) {
    if (position < 0 || position >= int(m_lines.size())) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<AiScanScreen> self(this);
    router->pushScreen(new ProductScanSearchDelegate(m_services.products), [self, position](const std::any& result) {
        const auto* chosen = std::any_cast<Product>(&result);
        if (!self || !chosen) return;
        self->link(position, *chosen);
    });
}

void AiScanScreen::link(int position, const Product& product) {
    if (product.totalStock <= 0) {
        SnackBar::show(this, kNoStock, SnackBar::Kind::error, kLinkMessageMs);
        return;
    }
    AiScanService* scanner = &m_services.scan;
    const QString productId = product.productId;
    // The position names a line of this scan only; another scan may have come since.
    const int generation = m_generation;
    runAsync(
        this, [scanner, productId] { return scanner->nearestExpiryBatch(productId); },
        [this, position, product, generation](AsyncResult<std::optional<ProductBatch>> batch) {
            if (generation != m_generation) return;
            if (!batch.ok()) {
                SnackBar::showError(this, batch.message());
                return;
            }
            if (!*batch.value) {
                SnackBar::show(this, kNoBatch, SnackBar::Kind::error, kLinkMessageMs);
                return;
            }
            if (m_phase != ScanPhase::review || position >= int(m_lines.size())) return;
            AiMatchedItem& line = m_lines[std::size_t(position)];
            line.product = product;
            line.batch = **batch.value;
            // The list's count in this product's own units.
            const ProductMatcherService::SellingQuantity selling =
                ProductMatcherService::sellingQuantity(line.scannedItem, product);
            line.quantity = selling.quantity;
            line.quantityCheck = selling.check;
            // What was typed belonged to the other product.
            newQuantityField(position, line.quantity);
            rebuildReview();
        });
}

void AiScanScreen::newQuantityField(int position, int quantity) {
    if (QLineEdit* old = quantityField(position)) old->deleteLater();
    auto* field = new QLineEdit(QString::number(quantity), this);
    field->setObjectName(QStringLiteral("quantity%1").arg(position));
    field->setValidator(new WholeNumberInputFormatter(field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setFixedWidth(80);
    field->hide();
    m_quantities[position] = field;
}

void AiScanScreen::confirmDraft() {
    if (m_phase != ScanPhase::review || m_confirming) return;
    std::vector<AiMatchedItem> confirmed;
    std::vector<ProductSuggestionService::Request> wanted;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const AiMatchedItem& line = m_lines[std::size_t(i)];
        if (!isSellable(line)) {
            wanted.push_back({line.scannedItem.name, line.scannedItem.quantity, line.scannedItem.unit});
            continue;
        }
        const QLineEdit* field = quantityField(i);
        AiMatchedItem out = line;
        out.quantity = confirmedQuantity(field ? field->text() : QString(), line.quantity);
        confirmed.push_back(std::move(out));
    }
    if (confirmed.empty()) return;
    // Until the requests are kept the screen neither starts over nor closes: either would hand
    // over or record what the user has just let go.
    setConfirming(true);
    ProductSuggestionService* suggestions = &m_services.suggestions;
    runAsync(
        this, [suggestions, wanted] { suggestions->recordRequests(wanted); },
        [this, confirmed = std::move(confirmed)](AsyncResult<void> recorded) {
            setConfirming(false);
            if (!recorded.ok()) {
                // Nothing goes to the bill until the requests are kept.
                SnackBar::showError(this, recorded.message());
                return;
            }
            if (AppRouter* router = AppRouter::of(this)) router->maybePop(std::any(confirmed));
        });
}

// ---- widths -----------------------------------------------------------------------------------------

void AiScanScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void AiScanScreen::applyWidth() {
    const int layout = int(Responsive::layoutFor(window()->width(), true));
    if (layout == m_layout) return;
    m_layout = layout;
    const bool narrow = layout == int(Responsive::Layout::mobile);
    m_pick->setWide(!narrow);
    // Narrow: "Cancel" over "Create Draft Invoice", both across the width.
    m_bottomBar->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (QLayoutItem* stretch = m_bottomBar->itemAt(0); stretch && stretch->spacerItem())
        stretch->spacerItem()->changeSize(narrow ? 0 : 1, 0, narrow ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    m_bottomBar->invalidate();
    rebuildReview();
}

/*
 * Turns a photographed list into bill lines. read scans and matches the photo, showReview stores
 * the lines and makes a quantity field for each sellable one, and rebuildReview draws them.
 * remapProduct and link can then give a line another product, and confirmDraft records the unsold
 * lines as requests before it hands over the sellable ones. A line's index in m_lines ties it to
 * its card and to its field in m_quantities, so the two containers are replaced together.
 * m_generation marks which set of lines a pending batch look-up belongs to, and m_confirming locks
 * the screen during the write.
 */
#include "screens/ai/ai_scan_screen.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "config/app_router.h"
#include "screens/ai/scan_search_page.h"
#include "services/ai/ai_scan_service.h"
#include "services/ai/product_matcher_service.h"
#include "services/cloud/cloud_http_client.h"
#include "services/inventory/product_suggestion_service.h"
#include "widgets/flush_layout.h"
#include "widgets/app_theme.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/whole_number_input_formatter.h"
#include "widgets/theme_roles.h"

namespace {

constexpr int kLinkMessageMs = 4000;

ScanScreenLook saleListLook() {
    ScanPickPanel::Texts pick{
        QStringLiteral("Smart Invoice Entry"),
        QStringLiteral("Scan any prescription, handwritten order list, or printed docket. Quarno AI "
                       "automatically identifies products, quantities, and dosage forms, matching them to "
                       "your real-time stock catalog."),
        {QStringLiteral("Instant extraction of items & quantities"),
         QStringLiteral("Smart search & stock catalog mapping"),
         QStringLiteral("Direct draft sales invoice generation")},
        QStringLiteral("⎙"),
        QStringLiteral("Select or Capture List Image")};
    return {.objectName = QStringLiteral("AiScanScreen"),
            .bar = {QStringLiteral("✕"), QStringLiteral("Close"), QStringLiteral("Scan Prescription / List")},
            .rescan = {QStringLiteral("⟳ Rescan"), QStringLiteral("rescan"), {}},
            .pick = std::move(pick),
            .waiting = {ScanningLaserView::Look::saleList, false},
            .failure = {AiScanScreen::kNothingRead, QStringLiteral("AiScanScreen: scan failed: "), {}},
            .hasTablet = true};
}

} // namespace

// Services holds references, so copying it copies no service: all three must outlive the screen.
AiScanScreen::AiScanScreen(Services services, std::shared_ptr<ImagePicker> picker, QWidget* parent)
    : ScanScreenFrame(saleListLook(), std::move(picker), parent), m_services(services) {
    // The argument is built first, which creates m_reviewLayout, m_bottomBar and the buttons;
    // rebuildReview and layoutChanged use them without a null check.
    start(buildReviewPage());
}

AiScanScreen::~AiScanScreen() = default;

// Only the contents of m_reviewBody are replaced by rebuildReview. The bar below it is made once,
// so its buttons and their connections last as long as the page.
QWidget* AiScanScreen::buildReviewPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("saleListReview"));
    QVBoxLayout* layout = flushColumn(page);
    m_reviewBody = new QWidget(page);
    m_reviewLayout = flushColumn(m_reviewBody);
    layout->addWidget(m_reviewBody, 1);

    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("scanBottomBar"));
    theme::setRole(bar, Role::footerBar);
    m_bottomBar = new QBoxLayout(QBoxLayout::LeftToRight, bar);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), bar);
    m_cancelButton->setObjectName(QStringLiteral("cancelScan"));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    m_confirm = new QPushButton(QStringLiteral("🧾 Create Draft Invoice"), bar);
    m_confirm->setObjectName(QStringLiteral("createDraft"));
    theme::setRole(m_confirm, Role::primaryAction);
    connect(m_confirm, &QPushButton::clicked, this, &AiScanScreen::confirmDraft);
    // The stretch has to stay the first item, since layoutChanged looks for it at index 0.
    m_bottomBar->addStretch(1);
    m_bottomBar->addWidget(m_cancelButton);
    m_bottomBar->addWidget(m_confirm);
    layout->addWidget(bar);
    return page;
}

QLineEdit* AiScanScreen::quantityField(int position) const {
    const auto it = m_quantities.find(position);
    return it == m_quantities.end() ? nullptr : it->second;
}

// The product is tested before its stock is read through it. Stock alone is not enough: a product
// with 5 in stock but no batch on the line is not sellable.
bool AiScanScreen::isSellable(const AiMatchedItem& line) {
    return line.product && line.product->totalStock >= 1 && line.batch;
}

// With 3 scanned, an empty text gives 3, "12" gives 12, "0" gives 1 and "12000" gives 9999. Text
// that is neither a number nor all digits, such as "2x", falls back to the scanned 3.
int AiScanScreen::confirmedQuantity(const QString& text, int scanned) {
    const QString typed = text.trimmed();
    // Kept in 64 bits until after the clamp, so a large typed number is cut to the maximum instead
    // of being mangled by the conversion to int.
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
    // Infinity equals its own floor, so isfinite is what keeps it from the integer cast, which is
    // undefined for it. 2.0 gives "2" and 2.5 falls through to "2.5".
    if (std::isfinite(quantity) && quantity == std::floor(quantity)) return QString::number(qint64(quantity));
    return QString::number(quantity, 'f', 1);
}

// ---- phases ---------------------------------------------------------------------------------------

void AiScanScreen::setConfirming(bool confirming) {
    // The flag matters beyond the three buttons: allowPop, mayRescan and rebuildReview read it as
    // well.
    m_confirming = confirming;
    m_confirm->setEnabled(!confirming);
    rescanButton()->setEnabled(!confirming);
    m_cancelButton->setEnabled(!confirming);
}

void AiScanScreen::clearReview() {
    // Makes a batch look-up still under way drop its answer when it returns.
    ++m_generation;
    m_lines.clear();
    for (auto& [position, field] : m_quantities) delete field;
    // The map must be emptied before rebuildReview, which touches every field in it and would
    // otherwise reach deleted widgets.
    m_quantities.clear();
    rebuildReview();
}

void AiScanScreen::read(const QString& path, std::shared_ptr<HttpCancelToken> token) {
    AiScanService* scanner = &m_services.scan;
    readWith<std::vector<AiMatchedItem>>(
        path, std::move(token),
        [scanner](const QString& photo, const std::shared_ptr<HttpCancelToken>& cancel) {
            std::optional<std::vector<AiMatchedItem>> lines;
            const std::vector<AiScannedItem> items = scanner->scanImage(photo, cancel);
            // An empty scan leaves the optional unset, so matchProducts is not called for it.
            if (!items.empty()) lines = scanner->matchProducts(items);
            return lines;
        },
        [this](std::vector<AiMatchedItem> lines) { showReview(std::move(lines)); });
}

void AiScanScreen::showReview(std::vector<AiMatchedItem> lines) {
    for (auto& [position, field] : m_quantities) delete field;
    m_quantities.clear();
    ++m_generation;
    m_lines = std::move(lines);
    // Fields come before rebuildReview, because sellableCard places a field only if one exists for
    // its position.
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
    // The search page can answer after this screen has been destroyed; the QPointer is then null
    // and the choice is dropped. An empty choice changes nothing either.
    QPointer<AiScanScreen> self(this);
    router->pushScreen(new ProductScanSearchDelegate(m_services.products), [self, position](std::optional<Product> chosen) {
        if (!self || !chosen) return;
        self->link(position, *chosen);
    });
}

// The line is changed only after both the stock and the batch check pass, so a refused or failed
// link leaves it as it was. The product is copied into the callback because the reference does not
// last until then.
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
            // Tested before the result, so a failed look-up for a discarded list shows no message.
            if (generation != m_generation) return;
            if (!batch.ok()) {
                SnackBar::showError(this, batch.message());
                return;
            }
            // There are two levels here: ok() says that the look-up ran, while the inner optional
            // says whether a batch was found.
            if (!*batch.value) {
                SnackBar::show(this, kNoBatch, SnackBar::Kind::error, kLinkMessageMs);
                return;
            }
            if (phase() != ScanPhase::review || position >= int(m_lines.size())) return;
            AiMatchedItem& line = m_lines[std::size_t(position)];
            // scannedItem is left alone, so each new link converts from the count on the list and
            // not from the previous product's quantity.
            line.product = product;
            line.batch = **batch.value;
            // The list's count in this product's own units.
            const ProductMatcherService::SellingQuantity selling =
                ProductMatcherService::sellingQuantity(line.scannedItem, product);
            line.quantity = selling.quantity;
            line.quantityCheck = selling.check;
            // What was typed belonged to the other product.
            newQuantityField(position, line.quantity);
            // The line now has stock and a batch, so an unavailable one moves to the sellable
            // group.
            rebuildReview();
        });
}

void AiScanScreen::newQuantityField(int position, int quantity) {
    // The old field is replaced in the map below, so the next rebuildReview no longer rescues it
    // from its card.
    if (QLineEdit* old = quantityField(position)) old->deleteLater();
    auto* field = new QLineEdit(QString::number(quantity), this);
    field->setObjectName(QStringLiteral("quantity%1").arg(position));
    field->setValidator(new WholeNumberInputFormatter(field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setFixedWidth(80);
    // Qt shows children along with their parent unless they were hidden explicitly; the field
    // would then float on the screen until sellableCard places it.
    field->hide();
    m_quantities[position] = field;
}

void AiScanScreen::confirmDraft() {
    if (phase() != ScanPhase::review || m_confirming) return;
    std::vector<AiMatchedItem> confirmed;
    std::vector<ProductSuggestionService::Request> wanted;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const AiMatchedItem& line = m_lines[std::size_t(i)];
        if (!isSellable(line)) {
            wanted.push_back({line.scannedItem.name, line.scannedItem.quantity, line.scannedItem.unit});
            continue;
        }
        const QLineEdit* field = quantityField(i);
        // Works on a copy, so m_lines keeps its own quantity as the fallback if the write fails
        // and the user confirms again.
        AiMatchedItem out = line;
        out.quantity = confirmedQuantity(field ? field->text() : QString(), line.quantity);
        confirmed.push_back(std::move(out));
    }
    // With nothing to sell, the requests are not recorded either.
    if (confirmed.empty()) return;
    // Until the requests are kept the screen neither starts over nor closes: either would hand
    // over or record what the user has just let go.
    setConfirming(true);
    ProductSuggestionService* suggestions = &m_services.suggestions;
    runAsync(
        this, [suggestions, wanted] { suggestions->recordRequests(wanted); },
        [this, confirmed = std::move(confirmed)](AsyncResult<void> recorded) {
            // Unlocked on both paths: after a failure the user can try again, and after a success
            // allowPop is already true when finish is called.
            setConfirming(false);
            if (!recorded.ok()) {
                // Nothing goes to the bill until the requests are kept.
                SnackBar::showError(this, recorded.message());
                return;
            }
            finish(confirmed);
        });
}

// ---- widths -----------------------------------------------------------------------------------------

void AiScanScreen::layoutChanged(Responsive::Layout layout) {
    const bool narrow = layout == Responsive::Layout::mobile;
    // Narrow: "Cancel" over "Create Draft Invoice", both across the width.
    m_bottomBar->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (QLayoutItem* stretch = m_bottomBar->itemAt(0); stretch && stretch->spacerItem())
        stretch->spacerItem()->changeSize(narrow ? 0 : 1, 0, narrow ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    // Qt applies a spacer's changeSize only once the layout has been invalidated.
    m_bottomBar->invalidate();
    // Typed quantities survive the change of width because the same fields are moved into the new
    // cards.
    rebuildReview();
}

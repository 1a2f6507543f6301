// The bill scan: its look on the photo-scan frame, the reading, the line actions and the booking;
// the review's panes and lists are in ai_purchase_scan_review.cpp.

#include "screens/ai/ai_purchase_scan_screen.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "providers/ai_services.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/purchasing_services.h"
#include "screens/ai/scan_search_page.h"
#include "screens/ai/purchase_scan_line_card.h"
#include "services/ai/ai_purchase_scan_service.h"
#include "services/cloud/cloud_http_client.h"
#include "services/session/auth_service.h"
#include "utils/clock.h"
#include "widgets/flush_layout.h"
#include "widgets/day_picker.h"
#include "widgets/loading_pane.h"
#include "widgets/busy_spinner.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

// Takes a purchase bill from photo to booked stock entry. read() hands over work that scans the
// image, matches its items and looks for a known supplier; the outcome travels in one Scanned
// value to showScan(), which fills the supplier fields, makes the cards and opens the review. The
// line actions then change items and cards in place, and saveProcurement() books a snapshot taken
// by reviewedBill(). m_items and m_cards must stay equal in length and order, and m_saving decides
// whether the review or the booking's wait is shown.
struct AiPurchaseScanScreen::Scanned {
    std::optional<AiPurchaseScanResponse> reply;
    std::vector<AiMatchedPurchaseItem> items;
    std::optional<Supplier> link;
};

namespace {

QLabel* text(const QString& content, Role role, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    label->setWordWrap(true);
    theme::setRole(label, role);
    return label;
}

// Runs while the base class is being constructed, before any member of the screen exists, so it
// may use only constants.
ScanScreenLook purchaseBillLook() {
    ScanPickPanel::Texts pick{
        QStringLiteral("Smart Purchase Entry"),
        QStringLiteral("Upload or snap a photo of any supplier invoice. Quarno AI extracts lines, quantities, "
                       "HSN codes, and batches, linking them to your inventory or auto-creating catalog "
                       "taxonomy nodes."),
        {QStringLiteral("Instant extraction of suppliers & products"),
         QStringLiteral("Auto-generation of missing categories & product types"),
         QStringLiteral("Smart mapping of cost price, MRP, and stock batches")},
        QStringLiteral("⎙"),
        QStringLiteral("Select or Capture Bill Image")};
    return {.objectName = QStringLiteral("AiPurchaseScanScreen"),
            .bar = {QStringLiteral("←"), QStringLiteral("Back"), QStringLiteral("AI Purchase Bill Scanning")},
            .rescan = {QStringLiteral("⟳"), QStringLiteral("scanAnotherBill"), QStringLiteral("Scan Another Bill")},
            .pick = std::move(pick),
            .waiting = {ScanningLaserView::Look::purchaseBill, false},
            .failure = {AiPurchaseScanScreen::kNoLines, QStringLiteral("Purchase Scan error: "),
                        AiPurchaseScanScreen::kScanFailed},
            .hasTablet = true};
}

} // namespace

AiPurchaseScanScreen::AiPurchaseScanScreen(AppContext& context, QWidget* parent)
    : ScanScreenFrame(purchaseBillLook(), ImagePicker::current(), parent), m_context(context) {
    // The review phase's page: the review, or the booking's wait while it runs.
    m_reviewPane = new LoadingPane(this);
    auto* reviewPage = new QWidget;
    // This call gives the page the layout that rebuildReview() later adds the review to.
    flushColumn(reviewPage);
    m_reviewPane->setContent(reviewPage);
    m_reviewPane->setBusyPage(buildSavingPage());
    m_reviewPane->showContent();
    m_supplierPane = buildSupplierPane();
    // The pane is a bare child of the screen until rebuildReview() places it, so it has to stay
    // hidden through the earlier phases.
    m_supplierPane->hide();
    // Comes last, when the review page and the supplier pane it may need are both made.
    start(m_reviewPane);
}

AiPurchaseScanScreen::~AiPurchaseScanScreen() = default;

QWidget* AiPurchaseScanScreen::buildSavingPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // Equal stretches above and below keep the spinner and its two lines in the middle at any
    // height.
    column->addStretch(1);
    auto* spinner = new BusySpinner(tone::primary, 40, page);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    auto* title = text(QStringLiteral("Finalizing Procurement Stock Entry..."),
                       Role::sectionTitle, page);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* line = text(QStringLiteral("Creating records and logging supplier transaction."),
                      Role::muted, page);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    column->addStretch(1);
    return page;
}

void AiPurchaseScanScreen::prepareReview() {
    // The page depends on m_saving alone, so saveProcurement() changes the flag first and then
    // sets the review phase again.
    if (m_saving)
        m_reviewPane->showBusy();
    else
        m_reviewPane->showContent();
    // Another bill must wait for the booking: it would drop the lines a failed booking returns to.
    rescanButton()->setVisible(!m_saving);
}

void AiPurchaseScanScreen::layoutChanged(Responsive::Layout layout) {
    Q_UNUSED(layout);
    // Outside the review there is nothing to rearrange, and showScan() builds for the width of its
    // moment. The argument goes unused because rebuildReview() asks layoutClass() itself.
    if (phase() == ScanPhase::review) rebuildReview();
}

// ---- The scan -------------------------------------------------------------------------------------

void AiPurchaseScanScreen::read(const QString& path, std::shared_ptr<HttpCancelToken> token) {
    // Services and vendor id are fetched here so that the scanning work holds no reference to the
    // screen, only these pointers and a copied string.
    AiPurchaseScanService* scanner = &m_context.ai().purchaseScan();
    ScannedPurchaseBooking* booking = &m_context.purchasing().scannedPurchases();
    const std::optional<User> user = m_context.auth().currentUser();
    // With nobody signed in the id is an empty string and the scan still goes ahead.
    const QString vendorId = user ? user->vendorId : QString();
    readWith<Scanned>(
        path, std::move(token),
        [scanner, booking, vendorId](const QString& imagePath,
                                     const std::shared_ptr<HttpCancelToken>& cancel) -> std::optional<Scanned> {
            Scanned scanned;
            scanned.reply = scanner->scanPurchaseImage(imagePath, cancel);
            // No reply and a reply without items end alike, before any matching. Past this line
            // the reply is set, which is why showScan() reads it without a check.
            if (!scanned.reply || scanned.reply->items.empty()) return std::nullopt;
            scanned.items = scanner->matchProducts(scanned.reply->items, vendorId);
            scanned.link = booking->automaticLink(scanned.reply->supplier);
            return scanned;
        },
        [this](Scanned scanned) { showScan(std::move(scanned)); });
}

// Items, fields and link are set first, then the cards are made, and only then is the review
// built, because it places the cards by item index and its summary reads all of these.
void AiPurchaseScanScreen::showScan(Scanned scanned) {
    m_items = std::move(scanned.items);
    m_scannedSupplier = scanned.reply->supplier;
    const AiScannedSupplier& s = *m_scannedSupplier;
    // The values follow the enum from Name to Pincode, as the loop below pairs them by number. A
    // value the bill lacks becomes an empty field, so none of these nine keeps text from an
    // earlier bill.
    const std::optional<QString> scannedFields[] = {s.name, s.phone,    s.email, s.gstNumber, s.address,
                                                    s.city, s.district, s.state, s.pincode};
    for (int f = Name; f <= Pincode; ++f) m_fields[f]->setText(scannedFields[f].value_or(QString()));
    m_linkedSupplier = scanned.link;
    // The bill's own city and district stay: a stored supplier's may be older than the bill.
    if (m_linkedSupplier) fillSupplierFields(*m_linkedSupplier, false);
    rebuildLines();
    setPhase(ScanPhase::review);
    rebuildReview();
}

// Writes the stored supplier over the fields, blanking those for which it has no value. Without
// city and district, seven of the nine are written and those two keep what the bill said.
void AiPurchaseScanScreen::fillSupplierFields(const Supplier& supplier, bool withCityAndDistrict) {
    const std::pair<SupplierField, std::optional<QString>> values[] = {
        {Name, supplier.name},         {Phone, supplier.phone},     {Email, supplier.email},
        {Gstin, supplier.gstNumber},   {Address, supplier.address}, {City, supplier.city},
        {District, supplier.district}, {State, supplier.state},     {Pincode, supplier.pincode}};
    for (const auto& [field, value] : values) {
        if (!withCityAndDistrict && (field == City || field == District)) continue;
        m_fields[field]->setText(value.value_or(QString()));
    }
}

// The cards must go with the items: rebuildLines() finds none and just deletes, which keeps both
// lists at the same length.
void AiPurchaseScanScreen::clearReview() {
    m_items.clear();
    m_scannedSupplier.reset();
    m_linkedSupplier.reset();
    rebuildLines();
}

// ---- Line actions ---------------------------------------------------------------------------------

void AiPurchaseScanScreen::linkExistingSupplier() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The search page may answer after this screen is gone; the guarded pointer turns null then
    // and the answer is dropped.
    QPointer<AiPurchaseScanScreen> self(this);
    router->pushScreen(new SupplierScanSearchDelegate(m_context.purchasing().suppliers()),
                       [self](std::optional<Supplier> supplier) {
                           // An empty answer means no supplier was chosen, and link and fields
                           // stay as they are.
                           if (!self || !supplier) return;
                           self->m_linkedSupplier = *supplier;
                           // Here the user picked the supplier, so city and district are taken
                           // over too, unlike after the automatic link in showScan().
                           self->fillSupplierFields(*supplier, true);
                           self->refreshSummary();
                       });
}

void AiPurchaseScanScreen::remapProduct(int index) {
    AppRouter* router = AppRouter::of(this);
    if (!router || index < 0 || index >= int(m_items.size())) return;
    QPointer<AiPurchaseScanScreen> self(this);
    router->pushScreen(new ProductScanSearchDelegate(m_context.inventory().products()),
                       [self, index](std::optional<Product> product) {
                           // The index is checked again because the items may have been cleared or
                           // replaced while the search page was open.
                           if (!self || !product || index >= int(self->m_items.size())) return;
                           self->m_items[std::size_t(index)] = self->m_items[std::size_t(index)].copyWith(*product);
                           PurchaseScanLineCard* card = self->m_cards[std::size_t(index)];
                           card->setItem(self->m_items[std::size_t(index)]);
                           // The chosen product's prices replace the texts on the card, written
                           // with two decimals: 12.5 becomes "12.50".
                           card->costField()->setText(QString::number(product->costPrice, 'f', 2));
                           card->mrpField()->setText(QString::number(product->mrp, 'f', 2));
                           // The line's list depends on its matched product, so the lists are
                           // filled again; this refreshes the summary as well.
                           self->placeLines();
                       });
}

void AiPurchaseScanScreen::selectExpiryDate(int index) {
    if (index < 0 || index >= int(m_cards.size())) return;
    PurchaseScanLineCard* card = m_cards[std::size_t(index)];
    const QDate today = m_context.clock().now().date();
    // A past expiry opens on the first day that may be chosen.
    const QDate shown = card->expiry() ? card->expiry()->date() : today.addDays(365);
    const DayPick pick{QString(), today, QDate(2100, 1, 1), shown, true, QColor()};
    // The card may be deleted by rebuildLines() before a day is picked; the day is then ignored.
    // Only the picker needs the index, the answer goes to the card itself.
    QPointer<PurchaseScanLineCard> target(card);
    pickDay(this, pick, [target](const QDate& day) {
        if (target) target->setExpiry(QDateTime(day, QTime(0, 0)));
    });
}

// A partly selected group is completed first: with two of three lines ticked, one click ticks all
// three and the next clears them.
void AiPurchaseScanScreen::toggleSelectAll(bool matched) {
    const std::vector<int> group = groupLines(matched);
    if (group.empty()) return;
    bool all = true;
    for (int i : group) all = all && m_cards[std::size_t(i)]->isSelected();
    for (int i : group) m_cards[std::size_t(i)]->setSelected(!all);
    // A click on the box has already flipped its tick, so this sets it back in line with what the
    // cards hold.
    refreshSummary();
}

// ---- The booking ----------------------------------------------------------------------------------

ReviewedPurchaseBill AiPurchaseScanScreen::reviewedBill() const {
    // Copies the cards and supplier fields into one plain value. Numbers stay as the typed text
    // and unselected lines are included with their flag, so summary, total and booking all start
    // from the same data.
    ReviewedPurchaseBill bill;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // Relies on a card for each item at the same position.
        const PurchaseScanLineCard* card = m_cards[i];
        ReviewedPurchaseLine line;
        line.item = m_items[i];
        line.selected = card->isSelected();
        line.quantityText = card->quantityField()->text();
        line.costText = card->costField()->text();
        line.mrpText = card->mrpField()->text();
        line.batchText = card->batchField()->text();
        line.expiryDate = card->expiry();
        bill.lines.push_back(std::move(line));
    }
    bill.linkedSupplier = m_linkedSupplier;
    // The targets stand in enum order, the invoice number last, because the loop writes field f to
    // target f. Swapping two entries would put, say, the phone number in the email.
    QString* texts[] = {&bill.supplierName, &bill.phone,    &bill.email, &bill.gstNumber, &bill.address,
                        &bill.city,         &bill.district, &bill.state, &bill.pincode,   &bill.invoiceNumber};
    for (int f = 0; f < kFieldCount; ++f) *texts[f] = m_fields[f]->text();
    return bill;
}

void AiPurchaseScanScreen::saveProcurement() {
    // A second click during a booking is ignored, so one review cannot start two bookings at once.
    if (m_saving || phase() != ScanPhase::review) return;
    ReviewedPurchaseBill bill = reviewedBill();
    // A refused bill stops here before m_saving is set, so the review stays open for correction
    // with the reason shown as a warning.
    if (const auto reason = ScannedPurchaseBooking::refusal(bill)) {
        SnackBar::show(this, *reason, SnackBar::Kind::warning, 4000);
        return;
    }
    m_saving = true;
    // The phase is already review; setting it again after the flag brings up the waiting page and
    // hides the rescan button.
    setPhase(ScanPhase::review);
    ScannedPurchaseBooking* booking = &m_context.purchasing().scannedPurchases();
    // The work owns its copy of the bill and touches no widget, so what is booked is what the
    // fields held at the click.
    runAsync(
        this, [booking, bill = std::move(bill)] { return booking->book(bill); },
        [this](AsyncResult<ScannedPurchaseBooking::Booked> result) {
            // Cleared before either outcome is handled, because the failure path sets the phase
            // again and must find the flag down to show the review.
            m_saving = false;
            if (!result.ok()) {
                // The review stays as it was for another try.
                SnackBar::show(this, result.message(), SnackBar::Kind::error, 4000);
                setPhase(ScanPhase::review);
                return;
            }
            SnackBar::show(this, kBooked, SnackBar::Kind::success, 4000);
            // Closes with true once the booking has succeeded; a failed one returns above and
            // leaves the screen open.
            finish(true);
        });
}

// The goods receipt's actions: the pickers, the scanner and the date dialogs it opens, and the
// checked save.

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "models/product_batch.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "screens/purchasing/purchase_entry_screen.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/inventory/product_service.h"
#include "services/session/auth_service.h"
#include "utils/clock.h"
#include "utils/error_handler.h"
#include "utils/number_forms.h"
#include "widgets/day_picker.h"
#include "widgets/form_block.h"
#include "widgets/loading_pane.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "screens/purchasing/barcode_lookup.h"
#include "screens/purchasing/purchasing_routes.h"

namespace {

const QString kMonthsMessage = QStringLiteral("Enter the number of months until expiry (at least 1).");
// Past this an expiry is no shelf life but a typing slip; it would also leave the dates we can store.
constexpr int kMostMonths = 1200;

} // namespace

// ---- pickers, scanner, dates ----

void PurchaseEntryScreen::showProductSearch() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The picker answers later, when this screen may already be gone. The callback therefore holds
    // a QPointer, which turns null with the screen, and not a bare this.
    QPointer<PurchaseEntryScreen> self(this);
    router->push(kReceiptProductPickerRoute, [self](std::optional<Product> product) {
        // An empty answer leaves the product chosen before as it was. After a pick the focus moves
        // to the batch number, so typing can go on there.
        if (!product || !self) return;
        self->selectProduct(*product);
        self->m_fields[Batch]->setFocus();
    });
}

// Works as showProductSearch() does, with the focus going on to the invoice number. A supplier is
// optional for the save: without one, store() sends an empty supplier id.
void PurchaseEntryScreen::showSupplierSearch() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<PurchaseEntryScreen> self(this);
    router->push(kReceiptSupplierPickerRoute, [self](std::optional<Supplier> supplier) {
        if (!supplier || !self) return;
        self->selectSupplier(*supplier);
        self->m_fields[Invoice]->setFocus();
    });
}

// On a desktop layout no scan page opens: the product search takes its place and a hint asks for
// the scan. On other layouts the scanned code is looked up through the product service, and a hit
// goes through the same steps as a product picked by hand.
void PurchaseEntryScreen::scanBarcodeDirectly() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    if (Responsive::isDesktop(this)) {
        showProductSearch();
        SnackBar::show(this, QStringLiteral("Scanner Ready: Please scan the product barcode now."),
                       SnackBar::Kind::info, 2000);
        return;
    }
    QPointer<PurchaseEntryScreen> self(this);
    scanProductBarcode(this, *router, m_context.inventory().products(), {}, [self](const std::optional<Product>& product) {
        if (!product) {
            SnackBar::show(self, QStringLiteral("Product not found!"), SnackBar::Kind::info);
            return;
        }
        self->selectProduct(*product);
        self->m_fields[Batch]->setFocus();
    });
}

void PurchaseEntryScreen::openAiPurchaseScan() {
    if (!m_context.auth().hasPermission(QStringLiteral("ai_assistant"))) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<PurchaseEntryScreen> self(this);
    // The scan page answers whether it saved a purchase. Only true ends this screen, through the
    // same finish(true) as a save made here; false or no answer leaves the form open as it was.
    router->push(kAiPurchaseScanRoute, [self](std::optional<bool> saved) {
        if (!self || !saved.value_or(false)) return;
        self->finish(true);
    });
}

void PurchaseEntryScreen::selectDate(DateKind kind) {
    const QDate today = m_context.clock().now().date();
    const bool expiry = kind == DateKind::expiry;
    DayPick pick;
    // An expiry can be picked from today up to the start of 2100; the other kinds run from 2000 up
    // to today, so none of them can lie in the future.
    pick.first = expiry ? today : QDate(2000, 1, 1);
    pick.last = expiry ? QDate(2100, 1, 1) : today;
    pick.shown = date(kind).date();
    pick.takeOnActivate = true;
    pickDay(this, pick, [this, kind](const QDate& day) { setDate(kind, QDateTime(day, QTime(0, 0))); });
}

// ---- the save ----

QDateTime PurchaseEntryScreen::addMonths(const QDateTime& date, int months) {
    // Counting months from 0 lets one division carry the year. 15 Nov 2024 plus 3 gives m = 10 + 3
    // = 13, so the year is 2024 + 1, the month is 13 % 12 + 1 = 2, and the result is 15 Feb 2025.
    // The sum must not be negative, or % would give a month below 1; savePurchase() passes 1 to
    // kMostMonths.
    const int m = (date.date().month() - 1) + months;
    const int year = date.date().year() + m / 12;
    const int month = m % 12 + 1;
    // 31 Jan 2024 plus 1 month would ask for 31 Feb, which is an invalid QDate. Cutting the day to
    // the month's last one gives 29 Feb 2024.
    const int lastDay = QDate(year, month, 1).daysInMonth();
    return QDateTime(QDate(year, month, qMin(date.date().day(), lastDay)), QTime(0, 0));
}

// Returns the message of the first rule broken, or nullopt when the text will do. Blank text
// counts as empty, and where it is allowed it passes before the number checks. "12.5" fails as a
// whole number but passes as a decimal.
std::optional<QString> PurchaseEntryScreen::checkField(const QString& text, bool required, bool whole, bool decimal) {
    const QString trimmed = text.trimmed();
    if (required && trimmed.isEmpty()) return kRequired;
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    if (whole) {
        trimmed.toLongLong(&ok);
        if (!ok) return kWholeOnly;
    }
    if (decimal) {
        trimmed.toDouble(&ok);
        if (!ok) return kInvalidNumber;
    }
    return std::nullopt;
}

QString PurchaseEntryScreen::errorText(Field f) const { return m_cells[f]->error(kCell); }

bool PurchaseEntryScreen::validate() {
    struct Rule {
        bool required;
        bool whole;
        bool decimal;
    };
    // One row for each field, in the order of the Field enum, because the loop uses f as the index
    // here and in m_fields and m_cells. A field added or moved there needs its row added or moved
    // here.
    const Rule rules[kFieldCount] = {{false, false, false}, {true, true, false},  {true, false, true},
                                     {false, false, true},  {true, false, false}, {false, false, false},
                                     {true, true, false}};
    bool ok = true;
    for (int f = 0; f < kFieldCount; ++f) {
        // The months field is there only in the months mode.
        const bool presentField = f != Months || (m_hasDates && m_expiryByMonths);
        const auto problem = presentField
                                 ? checkField(m_fields[f]->text(), rules[f].required, rules[f].whole, rules[f].decimal)
                                 : std::nullopt;
        // Set for a field without a problem too, with empty text, so that a message from an
        // earlier try does not stay. The loop runs on after a failure to mark all wrong fields in
        // one go.
        m_cells[f]->setError(kCell, problem.value_or(QString()));
        ok = ok && !problem;
    }
    return ok;
}

void PurchaseEntryScreen::showError(const QString& message) { SnackBar::showError(this, message); }

void PurchaseEntryScreen::savePurchase() {
    if (m_saving) return;
    if (!m_product) {
        SnackBar::show(this, QStringLiteral("Please select a product (F1)"), SnackBar::Kind::info, 4000);
        return;
    }
    if (!validate()) {
        showError(QStringLiteral("Please fill in the required fields correctly."));
        return;
    }
    const int quantity = m_fields[Quantity]->text().trimmed().toInt();
    // toInt() also gives 0 for a number too large for an int, which validate() lets through
    // because it reads a long long, so such an entry is stopped here as well.
    if (quantity < 1) {
        showError(QStringLiteral("Quantity must be at least 1."));
        m_fields[Quantity]->setFocus();
        return;
    }
    const double cost = m_fields[Cost]->text().trimmed().toDouble();
    const double mrp = m_fields[Mrp]->text().trimmed().toDouble();
    if (m_hasDates && m_expiryByMonths) {
        const int months = m_fields[Months]->text().trimmed().toInt();
        if (months < 1 || months > kMostMonths) {
            showError(kMonthsMessage);
            return;
        }
        // In the months mode the expiry is worked out from the manufacturing date now, ahead of
        // the date checks below, which read m_expiryDate.
        setDate(DateKind::expiry, addMonths(m_manufacturingDate, months));
    }
    // Only the days are compared. Goods may be received on the day they were made, but the expiry
    // must be at least one day after it.
    if (m_hasDates && m_manufacturingDate.date() > m_receivedDate.date()) {
        showError(QStringLiteral("Manufacturing date cannot be after the purchase (received) date."));
        return;
    }
    if (m_hasDates && m_expiryDate.date() <= m_manufacturingDate.date()) {
        showError(QStringLiteral("Expiry date must be after manufacturing date"));
        return;
    }
    // An MRP left empty reads as 0 and means that none was given, so it raises no question.
    if (mrp > 0 && cost > mrp) {
        confirmCostAboveMrp(cost, mrp);
        return;
    }
    store();
}

void PurchaseEntryScreen::confirmCostAboveMrp(double cost, double mrp) {
    // open() returns at once, so the box lives on the heap and deletes itself on closing.
    // savePurchase() has ended by the time the answer comes, and the save goes on only from the
    // finished handler.
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("costAboveMrpDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Cost above MRP?"));
    box->setText(QStringLiteral("Cost above MRP?"));
    box->setInformativeText(QStringLiteral("Unit Cost (%1) is higher than Unit MRP (%2). You'd be buying above the "
                                           "retail price. Continue?")
                                .arg(NumberForms::screenMoney(cost), NumberForms::screenMoney(mrp)));
    QPushButton* back = box->addButton(QStringLiteral("Go Back"), QMessageBox::RejectRole);
    QPushButton* anyway = box->addButton(QStringLiteral("Save Anyway"), QMessageBox::AcceptRole);
    box->setEscapeButton(back);
    connect(box, &QMessageBox::finished, this, [this, box, anyway](int) {
        if (box->clickedButton() == anyway && !m_saving) store();
    });
    box->open();
}

// Needs a chosen product and fields that passed savePurchase(), because it reads them again
// without checking. m_saving turns away a second save until the result is in.
void PurchaseEntryScreen::store() {
    m_saving = true;
    m_pages->showBusy();
    BatchExpiryService::Receipt receipt;
    receipt.productId = m_product->productId;
    receipt.batchNumber = m_fields[Batch]->text().trimmed();
    receipt.expiryDate = m_hasDates ? std::optional<QDateTime>(m_expiryDate) : std::nullopt;
    const QString invoice = m_fields[Invoice]->text().trimmed();
    receipt.invoiceNumber = invoice.isEmpty() ? std::nullopt : std::optional<QString>(invoice);
    receipt.quantity = m_fields[Quantity]->text().trimmed().toInt();
    receipt.costPrice = m_fields[Cost]->text().trimmed().toDouble();
    receipt.mrp = m_fields[Mrp]->text().trimmed().toDouble();
    receipt.supplierId = m_supplier ? m_supplier->supplierId : QString();
    receipt.manufacturingDate = m_hasDates ? std::optional<QDateTime>(m_manufacturingDate) : std::nullopt;
    receipt.receivedDate = m_receivedDate;
    BatchExpiryService* batches = &m_context.inventory().batchExpiry();
    // The receipt is filled from the widgets beforehand and captured by value, so the task itself
    // touches no widget.
    runAsync(
        this, [batches, receipt] { return batches->addBatch(receipt); },
        [this](AsyncResult<ProductBatch> result) {
            // Cleared before the result is looked at: after a failure the form comes back with its
            // entries and can be saved again.
            m_saving = false;
            m_pages->showContent();
            if (!result.ok()) {
                showError(AppErrorHandler::toUserMessage(result.error));
                return;
            }
            SnackBar::showSuccess(this, QStringLiteral("Stock added to batch \"%1\"").arg(result.value->batchNumber));
            finish(true);
        });
}

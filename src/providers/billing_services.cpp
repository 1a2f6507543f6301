/*
 * Makes the billing services on first use and builds the cart of a billing screen from them. The
 * invoice and sales return services share the books' session, reconcilers and accounting, each
 * with a terminal key source put in place of the session's own. The hub pointer and the closing
 * flag are loaded anew at each use, so a change takes effect on services already made. A cart gets
 * plain functions over the services and does not know the context.
 */
#include "providers/billing_services.h"
#include <chrono>
#include <thread>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/mappers/party_mapper.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/connectivity_notifier.h"
#include "providers/inventory_services.h"
#include "providers/invoice_creation_notifier.h"
#include "providers/service_registry.h"
#include "providers/session_services.h"
#include "services/billing/invoice_service.h"
#include "services/billing/sales_return_service.h"
#include "services/common/books_session.h"
#include "services/inventory/product_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/vendor_service.h"
#include "services/billing/hub_reservation.h"
#include "utils/security_utils.h"
#include "utils/system_time.h"
#include "utils/terminal_id.h"

HubReservation* BillingServices::hubReservation() {
    HubReservation* hub = m_hub.load();
    // A hub without the LAN secret counts as no hub, and callers must be ready for null.
    if (!hub || !m_context.security().hasLanSyncSecret()) return nullptr;
    return hub;
}

bool BillingServices::billWaitsForHub() const {
    const HubReservation* hub = m_hub.load();
    // The pointer is loaded once, so the test and the call see the same hub even if it is changed
    // in between.
    return hub && hub->isWaitingForHub();
}

InvoiceService& BillingServices::invoices() {
    // What the invoice service needs is asked for while it is being made, so those services exist
    // before it and are torn down after it.
    return m_registry.lazy(m_invoices, [this] {
        BooksServices& books = m_context.books();
        // This is a copy: the key source set below leaves the books' own session as it was.
        BooksSession s = books.session();
        TerminalId* terminal = &m_context.terminalId();
        // A bill never carries "UNK": the key is loaded, or drawn and kept, before the first id.
        s.terminalKey = [terminal] {
            terminal->init();
            return terminal->keyOrUnknown();
        };
        // The hub goes in as a function, not a pointer, so one that appears after the service was
        // made is still found.
        return std::make_unique<InvoiceService>(InvoiceService::Dependencies{
            std::move(s), books.financial(), books.reconciler(), books.journalBridge(), books.accounting(),
            m_context.inventory().stockReconciler(), m_context.preferences(), [this] { return hubReservation(); }});
    });
}

// Blocks its thread between tries, for up to kRehearsalTries rounds. Any result but gaveWay ends
// it, and closing stops it early.
void BillingServices::rehearseFirstBill() {
    InvoiceService& service = invoices();
    const auto closing = [this] { return m_closing.load(); };
    // A rehearsal gives way to every search and write of the counter; what it compiled and read
    // until then stays warm, and it is tried again once the file is quiet.
    for (int tries = 0; tries < kRehearsalTries && !closing(); ++tries) {
        if (service.rehearseBill(closing) != InvoiceService::Rehearsal::gaveWay) return;
        // The pause is slept in steps of 10 ms so that closing is noticed soon; a pause of 25
        // would take three steps, 30 ms.
        for (int waited = 0; waited < kRehearsalPauseMs && !closing(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

SalesReturnService& BillingServices::salesReturns() {
    return m_registry.lazy(m_salesReturns, [this] {
        BooksServices& books = m_context.books();
        BooksSession s = books.session();
        TerminalId* terminal = &m_context.terminalId();
        // A return's id and number never carry "UNK" either.
        s.terminalKey = [terminal] {
            terminal->init();
            return terminal->keyOrUnknown();
        };
        // The cloud look-ups are fetched at each call because they are null until the sync engine
        // registers; a pointer taken here could stay null for good.
        AppContext* context = &m_context;
        ConnectivityNotifier* connectivity = &m_context.connectivity();
        return std::make_unique<SalesReturnService>(SalesReturnService::Dependencies{
            std::move(s), books.financial(), books.reconciler(), m_context.inventory().stockReconciler(),
            books.journalBridge(), books.accounting(), [context] { return context->cloudLookups(); },
            [connectivity] { return connectivity->current() != ConnectivityKind::None; }, m_context.preferences()});
    });
}

// The cart belongs to the given parent; with none, the caller must delete it. Its functions hold
// bare service pointers, so it must not outlive the context.
InvoiceCreationNotifier* BillingServices::makeCart(const QString& shopState, const std::optional<Invoice>& existing,
                                                   QObject* parent) {
    ProductService* products = &m_context.inventory().products();
    InvoiceService* service = &invoices();
    AuthService* auth = &m_context.session().auth();
    SystemTime* time = &m_context.systemTime();
    InvoiceCreationNotifier::Dependencies d;
    d.readProduct = [products](const QString& id) { return products->getProduct(id); };
    d.readLines = [service](const QString& id) { return service->getInvoiceItems(id); };
    // The vendor is asked for at each call, so the cart follows the session and not the user
    // signed in when it was made.
    d.vendorId = [auth] { return auth->currentVendorId(); };
    d.now = [time] { return time->now(); };
    d.shopState = shopState;
    DatabaseService* database = &m_context.database();
    VendorService* vendors = &m_context.vendors();
    d.readCustomer = [auth, database](const QString& id) -> std::optional<Customer> {
        const QString vendorId = auth->currentVendorId();
        // With nobody's shop signed in, or for the walk-in customer, the answer is none and the
        // database is not opened.
        if (vendorId.isEmpty() || id == InvoiceService::kWalkInCustomerId) return std::nullopt;
        const auto db = database->db();
        // The look-up takes the vendor as well as the customer's id, and an id with no row gives
        // none, not an error.
        const auto row = db->customerDao().getCustomerById(vendorId, id);
        if (!row) return std::nullopt;
        return CustomerRowMapper::toModel(*row);
    };
    d.readShop = [vendors] { return vendors->getCurrentVendor(); };
    // The cart gets only the new bill's id; the rest of the service's result is dropped here.
    d.createInvoice = [service](const InvoiceService::NewInvoice& bill) {
        return service->createInvoice(bill).invoiceId;
    };
    d.updateInvoice = [service](const Invoice& invoice, const std::vector<InvoiceLineItem>& items) {
        service->updateInvoice(invoice, items);
    };
    d.finalizeInvoice = [service](const QString& id, const FinalizeInvoiceResult& p) {
        service->finalizeInvoice(id, p.paymentMode, p.paidAmount, p.bankAccountId, p.bankAccountName);
    };
    return new InvoiceCreationNotifier(std::move(d), existing, parent);
}

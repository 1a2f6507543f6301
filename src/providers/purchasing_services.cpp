/*
 * Builds the supplier, purchase return, challan and scanned purchase services on demand through
 * the registry, and wires them to the books, the inventory and the session. Each factory collects
 * what its service needs from the application context. Values that can change while the program
 * runs are passed as callbacks and read when used. These callbacks hold plain pointers, so the
 * context and its services must outlive the services built here.
 */
#include "providers/purchasing_services.h"

#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/inventory_services.h"
#include "providers/service_registry.h"
#include "providers/session_services.h"
#include "services/common/books_session.h"
#include "services/purchasing/challan_service.h"
#include "services/purchasing/purchase_return_service.h"
#include "services/purchasing/scanned_purchase_booking.h"
#include "services/purchasing/supplier_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/vendor_service.h"
#include "utils/clock.h"
#include "utils/system_time.h"
#include "utils/terminal_id.h"

BooksSession PurchasingServices::session() { return m_context.books().session(); }

SupplierService& PurchasingServices::suppliers() {
    return m_registry.lazy(m_suppliers, [this] {
        FinancialService& financial = m_context.books().financial();
        return std::make_unique<SupplierService>(session(), financial);
    });
}

PurchaseReturnService& PurchasingServices::purchaseReturns() {
    return m_registry.lazy(m_returns, [this] {
        BooksServices& books = m_context.books();
        StockReconciler& stock = m_context.inventory().stockReconciler();
        // session() returns a value, so the terminal key set below changes only this service's
        // session.
        BooksSession s = session();
        TerminalId* terminal = &m_context.terminalId();
        // A debit note's number carries the terminal's own key, never "UNK".
        s.terminalKey = [terminal] {
            // init() runs before the key is read, on every call, because the key is taken from
            // what it prepares.
            terminal->init();
            return terminal->keyOrUnknown();
        };
        return std::make_unique<PurchaseReturnService>(std::move(s), books.financial(), books.reconciler(), stock,
                                                       books.journalBridge(), books.accounting(),
                                                       m_context.preferences());
    });
}

ChallanService& PurchasingServices::challans() {
    return m_registry.lazy(m_challans, [this] {
        AppContext* context = &m_context;
        VendorService* vendors = &m_context.vendors();
        ChallanService::Options options;
        // The shop is fetched each time the callback runs, so a later edit of its details is
        // picked up without rebuilding the service.
        options.shop = [vendors] { return vendors->getCurrentVendor(); };
        options.printing = [context] { return context->printingService(); };
        // The printed date is the device's, not the server-corrected one.
        options.today = [context] { return context->clock().now().date(); };
        BooksSession s = session();
        TerminalId* terminal = &m_context.terminalId();
        // Set on this service's own copy of the session, in the same way as for purchase returns.
        s.terminalKey = [terminal] {
            terminal->init();
            return terminal->keyOrUnknown();
        };
        return std::make_unique<ChallanService>(std::move(s), std::move(options), m_context.preferences());
    });
}

ScannedPurchaseBooking& PurchasingServices::scannedPurchases() {
    return m_registry.lazy(m_scanned, [this] {
        InventoryServices& inventory = m_context.inventory();
        // This may build the supplier service while the present factory is still running, so the
        // registry's lazy() has to allow nested calls.
        SupplierService& supplierMaster = suppliers();
        ProductService& products = inventory.products();
        BatchExpiryService& batches = inventory.batchExpiry();
        InventoryServices* shop = &inventory;
        // The taxonomy writer is asked for at each use, not stored, because it is made again for
        // another database and asking throws when none is open. Building this service therefore
        // does not need the writer.
        return std::make_unique<ScannedPurchaseBooking>(session(), supplierMaster, products, batches,
                                                        [shop] { return shop->vendorTaxonomy(); });
    });
}

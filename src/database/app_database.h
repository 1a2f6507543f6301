#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "database/core/database.h"
#include "database/report_reads.h"
#include "database/shop_file_marks.h"
#include "database/tables/accounting_tables.h"
#include "database/tables/ai_usage_tables.h"
#include "database/tables/catalogue_tables.h"
#include "database/tables/challan_tables.h"
#include "database/tables/chat_tables.h"
#include "database/tables/invoice_tables.h"
#include "database/tables/party_tables.h"
#include "database/tables/payroll_tables.h"
#include "database/tables/product_suggestions_table.h"
#include "database/tables/return_tables.h"
#include "database/tables/staff_tables.h"
#include "database/tables/stock_tables.h"
#include "database/tables/taxonomy_tables.h"
#include "database/tables/user_tables.h"
#include "database/tables/vendor_tables.h"

class ProductSearchIndex;
class PageProof;
class LogFolder;
class VendorDao;
class UserDao;
class CustomerDao;
class SupplierDao;
class ProductDao;
class InvoiceDao;
class FinancialDao;
class ReturnsDao;
class ChallanDao;
class MiscDao;
class StaffDao;
class PayrollDao;
class AccountingDao;
class ExpensesDao;
class ProductSuggestionDao;
class PendingAiUsageDao;
class VendorTaxonomyDao;
class UnreconciledTransactionDao;

// Every table of the vendor database, in creation order: (accessor, table definition type).
#define QUARNO_APP_TABLES(X)                                                                                           \
    X(vendors, VendorsTable)                                                                                           \
    X(bankAccounts, BankAccountsTable)                                                                                 \
    X(users, UsersTable)                                                                                               \
    X(customers, CustomersTable)                                                                                       \
    X(suppliers, SuppliersTable)                                                                                       \
    X(products, ProductsTable)                                                                                         \
    X(productBatches, ProductBatchesTable)                                                                             \
    X(invoices, InvoicesTable)                                                                                         \
    X(invoiceLineItems, InvoiceLineItemsTable)                                                                         \
    X(payments, PaymentsTable)                                                                                         \
    X(invoiceStatusHistories, InvoiceStatusHistoriesTable)                                                             \
    X(expiryAlerts, ExpiryAlertsTable)                                                                                 \
    X(damageRecords, DamageRecordsTable)                                                                               \
    X(salesReturns, SalesReturnsTable)                                                                                 \
    X(salesReturnLineItems, SalesReturnLineItemsTable)                                                                 \
    X(purchaseReturns, PurchaseReturnsTable)                                                                           \
    X(purchaseReturnLineItems, PurchaseReturnLineItemsTable)                                                           \
    X(procurementChallans, ProcurementChallansTable)                                                                   \
    X(challanItems, ChallanItemsTable)                                                                                 \
    X(financialTransactions, FinancialTransactionsTable)                                                               \
    X(stockLedgers, StockLedgersTable)                                                                                 \
    X(categories, CategoriesTable)                                                                                     \
    X(subCategories, SubCategoriesTable)                                                                               \
    X(productTypes, ProductTypesTable)                                                                                 \
    X(attributeDefinitions, AttributeDefinitionsTable)                                                                 \
    X(attendanceRecords, AttendanceRecordsTable)                                                                       \
    X(chatMessages, ChatMessagesTable)                                                                                 \
    X(staffTable, StaffTableTable)                                                                                     \
    X(salaryStructures, SalaryStructuresTable)                                                                         \
    X(payrollRuns, PayrollRunsTable)                                                                                   \
    X(paySlips, PaySlipsTable)                                                                                         \
    X(staffLeaves, StaffLeavesTable)                                                                                   \
    X(staffLeaveBalances, StaffLeaveBalancesTable)                                                                     \
    X(salaryAdvances, SalaryAdvancesTable)                                                                             \
    X(accounts, AccountsTable)                                                                                         \
    X(journalEntries, JournalEntriesTable)                                                                             \
    X(journalEntryLines, JournalEntryLinesTable)                                                                       \
    X(expenses, ExpensesTable)                                                                                         \
    X(productSuggestions, ProductSuggestionsTable)                                                                     \
    X(pendingAiUsages, PendingAiUsagesTable)                                                                           \
    X(vendorCategories, VendorCategoriesTable)                                                                         \
    X(vendorSubcategories, VendorSubcategoriesTable)                                                                   \
    X(vendorProductTypes, VendorProductTypesTable)                                                                     \
    X(vendorTaxonomyUsages, VendorTaxonomyUsagesTable)                                                                 \
    X(unreconciledTransactions, UnreconciledTransactionsTable)

// Gives the passphrase of a vendor's database on this device (throws with a readable message).
using PassphraseProvider = std::function<QString(const QString& vendorId)>;
// Gives the time the data-access objects stamp on what they write.
using DatabaseClock = std::function<QDateTime()>;

// What the opening and the file's checks tell whoever shows them. Each is called on the thread that
// opened or checked the file, some under the handle's locks: it must only take note or post, never
// wait, and never use the handle.
struct ShopFileEvents {
    // The read-write connection starts opening the file (key, checks, schema).
    std::function<void()> opening;
    // The file is open, with what its page-by-page check still owes.
    std::function<void(PagesDue due)> opened;
    // The opening failed (`message` is what the user reads).
    std::function<void(const QString& message)> failed;
    // The engine said during use that the file's bytes are wrong: check it now.
    std::function<void()> damageReported;
    // The file was found damaged while open: every write is refused from now on.
    std::function<void()> damaged;
};

// The handle of one vendor's encrypted database. Nothing is opened until the first statement: then
// the passphrase is fetched, the file opened and keyed, the key proven by a probe, and the schema
// created or brought up to the current version.
class AppDatabase {
public:
    static constexpr int schemaVersion = 18;

    // Without a clock, writes are stamped by the server-corrected clock of the application context
    // (SystemTime::currentNow()).
    AppDatabase(QString vendorId, QString folder, PassphraseProvider passphrase, DatabaseClock clock = {});
    ~AppDatabase();

    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    const QString& vendorId() const { return m_vendorId; }
    // The log's pages after the writer's last commit (it drops when the log begins again).
    int logPages() const { return m_logPages.load(); }
    // The one "now" of every data-access object of this database.
    QDateTime now() const;
    // "quarno_" + the vendor id with every character but A-Z a-z 0-9 _ - made "_" + ".sqlite".
    static QString fileNameFor(const QString& vendorId);
    QString filePath() const;

    // Beside the file once this terminal has made it: from then on a missing or empty file is
    // refused as damaged instead of being made anew.
    QString markerPath() const;

    // The open connection, opening it on first use: the read-write one, or one of the reports' readers on a
    // thread that holds ReportReads (not inside a write transaction of its own on the writer, and
    // only where the file's log is the write-ahead kind, as a reader would otherwise hold the
    // writer's commits back). Throws what the opening threw; a failed opening is tried again on the
    // next call. A file that fails its check, or is missing or empty where this terminal had made
    // it, is refused with DamagedDatabaseException and left as found. The object stays valid while
    // the handle lives, also after close(): a statement that races a close fails with "database is
    // closed".
    Database& connection();
    // The read-write connection whatever the thread holds: for what writes, or watches the writes.
    Database& writerConnection();

    // Whether one of the reports' readers is open now, and how many are.
    bool isReaderOpen() const;
    int openReaders() const;
    // The slot of the reader the calling thread was given (-1 for none yet): the screens' pool is
    // 0 … readerPoolSize() - 1, the long reads' own readers after it.
    int readerSlotOfThisThread() const;
    // How many read-only connections the reports may use side by side: the machine's cores, at
    // most four.
    static int readerPoolSize();

    // Where the opening and the checks report to; set before the first statement.
    void setEvents(std::shared_ptr<const ShopFileEvents> events);
    // The previous run of the program ended without letting go of the data folder: the file's
    // check is due at once after the next opening.
    void setPreviousRunEndedUncleanly(bool unclean);
    // Beside the file after a clean close (see CleanCloseMark).
    QString cleanCloseMarkPath() const;
    // What the last opening left the page-by-page check to do: at once after an unclean end (the
    // folder's lock left behind, no clean-close mark matching the file, a log left), when due after
    // a clean one, nothing for a new file.
    PagesDue pagesDue() const;

    // gaveWay: only the engine's own check, for a file whose pages the check cannot read itself (see
    // checkPages): the writer's commits grew the log by `logBoundBytes` while its one long read kept
    // the log from being folded and begun again; it ended without findings, to be run again later.
    enum class PageCheck { sound, damaged, stopped, notPossible, gaveWay };
    // Reads every page of the open file beside the counter, a range of pages at a time straight
    // from the file, each proven by the cipher's seal, holding no read of the engine open: bills
    // written meanwhile fold their log and begin it again as without the check. A check stopped
    // part-way keeps its place, and the next one on this opening goes on from there; one that ends
    // sound starts again from the first page the next time. `progress` hears whole percents of the
    // file, rising. Damage found refuses every write from then on (markDamaged). Stopped by
    // close(); notPossible where no second connection can read the file beside the writer (no
    // write-ahead log) or the file is not open.
    PageCheck checkPages(const std::function<void(int percent)>& progress = {},
                         qint64 logBoundBytes = kPageCheckLogBytes);
    // What the engine's own check lets the log grow by: half of what the log's file is cut back to.
    static constexpr qint64 kPageCheckLogBytes = 32ll * 1024 * 1024;
    // Stops the checks under way (they end as stopped) and waits for them; later ones run again.
    void stopPageChecks() { stopChecks(); }
    // Every write refused from now on with the damaged-file message; no clean-close mark is written
    // any more, so the next opening reads every page and refuses the file.
    void markDamaged();
    bool isDamaged() const { return m_damaged.load(); }
    // After the user has agreed to start afresh from a damaged file: moves the file and its log
    // aside (kept, under the returned name) and forgets the marker, so the next opening makes a
    // new file. Refused while a connection is open.
    QString discardDamagedFile();
    bool isOpened() const;
    // How many of the writer's commits folded the log themselves since the file was opened (the
    // log folder left it to them); 0 while closed.
    int logFoldsByWriter() const;
    // For a writer of many short steps (the background fill): waits, `atMost`, while the log is
    // long and the log folder is folding it, so the next step begins the log again instead of its
    // commit folding the log (copying and syncing pages) while a bill waits for it.
    void waitForLongLogFold(std::chrono::milliseconds atMost);
    // The writer while it is open, never opening it: none once closed. Background work that must
    // not open a file the counter has closed holds this one for its length (a closed connection
    // refuses its next statement).
    Database* openedConnection();
    // Closes the connection once no other thread runs a statement or a transaction on it; that
    // thread's further statements reach the same connection meanwhile, so it finishes its work
    // there. The reports' reader is closed first, in the same way, so the writer is the file's last
    // connection and folds the log into it. The next statement after the close opens the file again.
    void close();

#define QUARNO_TABLE_ACCESSOR(name, Type)                                                                              \
    const Type& name() const {                                                                                         \
        static const Type table;                                                                                       \
        return table;                                                                                                  \
    }
    QUARNO_APP_TABLES(QUARNO_TABLE_ACCESSOR)
#undef QUARNO_TABLE_ACCESSOR

    // The data-access objects, each made on first use and kept while the handle lives.
    VendorDao& vendorDao();
    UserDao& userDao();
    CustomerDao& customerDao();
    SupplierDao& supplierDao();
    ProductDao& productDao();
    InvoiceDao& invoiceDao();
    FinancialDao& financialDao();
    ReturnsDao& returnsDao();
    ChallanDao& challanDao();
    MiscDao& miscDao();
    StaffDao& staffDao();
    PayrollDao& payrollDao();
    AccountingDao& accountingDao();
    ExpensesDao& expensesDao();
    ProductSuggestionDao& productSuggestionDao();
    PendingAiUsageDao& pendingAiUsageDao();
    VendorTaxonomyDao& vendorTaxonomyDao();
    UnreconciledTransactionDao& unreconciledTransactionDao();

    // The in-memory catalogue search of the open connection (made on first use, gone with it).
    ProductSearchIndex& productSearchIndex();

    // The schemas of every table, in creation order.
    static const std::vector<const TableSchema*>& allTables();

private:
    QString m_vendorId;
    QString m_folder;
    PassphraseProvider m_passphrase;
    DatabaseClock m_clock;
    Database* reportReader();
    Database* openReaderIn(int slot);
    void closeReader();
    void stopChecks();
    void openWriter();
    void writeCleanCloseMark();
    // A read-only connection that has read the file, so the writer's close is not its last; none
    // when it cannot be opened.
    std::unique_ptr<Database> logHolder();
    // The writer's search index, loading on readers of its own.
    std::unique_ptr<ProductSearchIndex> makeSearchIndex(Database& writer);
    void onDamageReported();
    std::shared_ptr<const ShopFileEvents> events() const;

    // A serial of its own, so that a thread's choice of reader is never taken for another handle's
    // that a later one has been made at the same address.
    const quint64 m_serial;
    // Lock order: m_readerMutex (then a slot's mutex), m_openMutex, then m_daoMutex; none is held
    // while waiting for a connection's statement.
    struct ReaderSlot {
        std::mutex mutex; // held while the slot's reader is opened
        std::unique_ptr<Database> reader;
    };
    mutable std::mutex m_readerMutex;
    // The screens' pool (readerPoolSize() of them) first, then the long reads' own readers.
    static constexpr int kLongReaders = 8;
    static constexpr int kReaderSlots = 4 + kLongReaders;
    std::array<ReaderSlot, kReaderSlots> m_readers;
    // How many threads hold each slot's reader now; shared with the threads, which may let go
    // after the handle is gone.
    std::shared_ptr<std::array<std::atomic<int>, kReaderSlots>> m_readerHolders =
        std::make_shared<std::array<std::atomic<int>, kReaderSlots>>();
    int takeReaderSlot(bool own);
    // The file's key derived once beside the writer's own derivation (guarded by m_openMutex),
    // which each reader is given instead of deriving it again; refused once, readers derive it.
    std::shared_future<QByteArray> m_readerKey;
    std::atomic<bool> m_readerKeyRefused = false;
    void deriveReaderKey(const QString& passphrase);
    std::unique_ptr<Database> openKeyedReader(const std::shared_future<QByteArray>& derived);
    mutable std::mutex m_eventsMutex; // a leaf
    std::shared_ptr<const ShopFileEvents> m_events;
    std::atomic<bool> m_damaged = false;
    std::atomic<bool> m_damageReported = false;
    std::atomic<PagesDue> m_pagesDue = PagesDue::none;
    bool m_previousRunUnclean = false;
    // The background checks under way, and the stop that close() gives them.
    std::mutex m_checkMutex;
    std::condition_variable m_checkEnded;
    int m_checksRunning = 0;
    std::atomic<bool> m_stopChecks = false;
    // The pages a check has proven since the last one that ended, from the first on: where the
    // next one goes on.
    std::atomic<qint64> m_pagesProven = 0;
    PageCheck provePages(const PageProof& proof, const std::function<void(int percent)>& progress);
    PageCheck engineCheck(const std::function<void(int percent)>& progress, qint64 logBoundBytes);
    // The log's pages after the writer's last commit, kept by the log's folder.
    std::atomic<int> m_logPages = 0;
    mutable std::mutex m_openMutex;
    // The creation marker's key check, once an opening has proven it: the clean-close mark's seal.
    QByteArray m_keyCheck;
    // Whether the open writer put the file's log in write-ahead mode; without it a reader would
    // hold the writer's commits back, so reports then read on the writer.
    bool m_writeAheadLog = false;
    std::unique_ptr<Database> m_connection;
    // Folds the writer's log into the file beside the commits (with a write-ahead log only); gone
    // before the writer closes.
    std::unique_ptr<LogFolder> m_logFolder;
    // Connections closed while the handle lives, and indexes replaced: another thread may still
    // hold a reference taken before, so they are freed with the handle.
    std::vector<std::unique_ptr<Database>> m_closedConnections;
    std::mutex m_daoMutex;
    std::unique_ptr<ProductSearchIndex> m_searchIndex;
    std::vector<std::unique_ptr<ProductSearchIndex>> m_replacedIndexes;
    std::unique_ptr<VendorDao> m_vendorDao;
    std::unique_ptr<UserDao> m_userDao;
    std::unique_ptr<CustomerDao> m_customerDao;
    std::unique_ptr<SupplierDao> m_supplierDao;
    std::unique_ptr<ProductDao> m_productDao;
    std::unique_ptr<InvoiceDao> m_invoiceDao;
    std::unique_ptr<FinancialDao> m_financialDao;
    std::unique_ptr<ReturnsDao> m_returnsDao;
    std::unique_ptr<ChallanDao> m_challanDao;
    std::unique_ptr<MiscDao> m_miscDao;
    std::unique_ptr<StaffDao> m_staffDao;
    std::unique_ptr<PayrollDao> m_payrollDao;
    std::unique_ptr<AccountingDao> m_accountingDao;
    std::unique_ptr<ExpensesDao> m_expensesDao;
    std::unique_ptr<ProductSuggestionDao> m_productSuggestionDao;
    std::unique_ptr<PendingAiUsageDao> m_pendingAiUsageDao;
    std::unique_ptr<VendorTaxonomyDao> m_vendorTaxonomyDao;
    std::unique_ptr<UnreconciledTransactionDao> m_unreconciledTransactionDao;
};

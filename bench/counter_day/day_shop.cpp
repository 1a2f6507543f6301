#include "counter_day/day_shop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "config/app_router.h"
#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/user_dao.h"
#include "database/mappers/user_mapper.h"
#include "providers/app_context.h"
#include "providers/home_services.h"
#include "providers/dashboard_notifier.h"
#include "providers/session_services.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/home/home_startup.h"
#include "services/books/journal_rebuild_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/session/shop_file_check.h"
#include "services/sync/sync_service.h"
#include "utils/clock.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/terminal_id.h"
#include "widgets/next_frame_watch.h"

namespace counter_day {

namespace {

class ShopClock : public Clock {
public:
    QDateTime now() const override { return large_shop::now(); }
};

} // namespace

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double timed(const std::function<void()>& step) {
    QElapsedTimer t;
    t.start();
    step();
    return msSince(t);
}

const char* verdict(bool pass) { return pass ? "pass" : "FAIL"; }

OpenedShop::OpenedShop() = default;
OpenedShop::~OpenedShop() = default;

bool OpenedShop::open(const QString& label, const QString& folder, const QElapsedTimer& since, bool homeStartup) {
    AppContext::Roots roots;
    roots.dataFolder = dataFolder.isEmpty() ? benchTemporaryRoot() + QStringLiteral("/day-app-") + label : dataFolder;
    if (!keepDataFolder) QDir(roots.dataFolder).removeRecursively();
    roots.secureStore = std::make_unique<MemorySecureStore>();
    roots.clock = std::make_shared<ShopClock>();
    roots.cloudBase = QUrl(QStringLiteral("http://127.0.0.1:9"));
    roots.databaseFolder = folder;
    roots.databasePassphrase = [](const QString&) { return large_shop::passphrase(); };
    context = std::make_unique<AppContext>(std::move(roots));
    // A counter that has run before checked its file lately (by the counter's clock): the weekly
    // check is not due on its day, unless the day is one of a check.
    if (checkedLately)
        context->preferences().setInt(ShopFileCheck::lastCheckKey(large_shop::vendorId()),
                                      large_shop::now().toMSecsSinceEpoch());
    context->session().shopFileCheck();
    // The program takes this counter's key, and keeps a key drawn on a first start, before it
    // opens the file; left to the first bill, the bench's new data folder's would be timed there.
    context->terminalId().init();
    const QString vendor = large_shop::vendorId();
    context->database().initialize(vendor);
    db = context->database().db();
    db->connection();
    opened = msSince(since);
    std::optional<User> owner;
    for (const UserRow& row : db->userDao().getAllUsersForVendor(vendor))
        if (row.role == QLatin1String("admin")) owner = UserRowMapper::toModel(row);
    if (!owner) {
        std::fprintf(stderr, "the %s shop has no owner\n", qPrintable(label));
        return false;
    }
    context->auth().setCurrentUser(*owner);
    // A counter backs up to the cloud all day: what waits for the cloud is the last hour's,
    // not the shop's whole history, which only a counter never backed up would count.
    if (marks)
        marks(*context);
    else
        context->preferences().setString(context->session().sync().lastBackupKey(),
                                         large_shop::now().addSecs(-3600).toUTC().toString(Qt::ISODateWithMs));
    if (homeStartup) {
        if (!marks) context->preferences().setBool(JournalRebuildService::backfillDoneKey(vendor), true);
        HomeStartup::run(*context, [] {});
    }
    router = std::make_unique<AppRouter>(RedirectRule{});
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router->view());
    window->resize(1280, 800);
    window->show();
    router->pushScreen(new DashboardScreen(*context, router.get()));
    // What the first screen does not need starts once it is drawn, as the program starts it: the
    // derived stores' fill and, after an unclean end, the file's check.
    NextFrameWatch::after(window.get(), window.get(),
                          [check = &context->session().shopFileCheck()] { check->firstScreenShown(); });
    DashboardNotifier& dashboard = context->home().dashboard();
    QElapsedTimer limit;
    limit.start();
    while (dashboard.phase() != DashboardNotifier::Phase::data && limit.elapsed() < 10 * 60 * 1000) {
        if (dashboard.phase() == DashboardNotifier::Phase::error) {
            std::fprintf(stderr, "the dashboard failed: %s\n", qPrintable(dashboard.errorMessage()));
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    figures = msSince(since);
    return true;
}

bool OpenedShop::readStock(int batches) {
    try {
        sale = saleStockOf(db->filePath(), batches, 5, 50);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no stock to bill from: %s\n", e.what());
        return false;
    }
    return true;
}

InvoiceService::NewInvoice OpenedShop::bill(int i) const {
    InvoiceService::NewInvoice b;
    const auto& [customerId, customerName] = sale.customers[std::size_t(i) % sale.customers.size()];
    b.customerId = customerId;
    b.customerName = customerName;
    double total = 0;
    for (int l = 0; l < 3; ++l) {
        const SaleStock::Batch& st = sale.batches[std::size_t(i * 3 + l) % sale.batches.size()];
        b.items.push_back(oneUnitLine(st, QStringLiteral("DAY-%1-%2-%3").arg(::getpid()).arg(i).arg(l)));
        total += st.rate;
    }
    b.status = InvoiceStatus::completed;
    b.paymentMode = QStringLiteral("Cash");
    b.paidAmount = std::floor(total / 2);
    return b;
}

double OpenedShop::close() {
    QElapsedTimer t;
    t.start();
    context->stopLongJobs();
    window.reset();
    router.reset();
    db.reset();
    QThreadPool::globalInstance()->waitForDone();
    context.reset();
    return msSince(t);
}

// A child's last line of figures, or none when it failed.
std::optional<std::vector<double>> runChild(const QStringList& arguments, std::size_t fields) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (std::size_t(f.size()) != fields) return std::nullopt;
    std::vector<double> out;
    for (const QByteArray& v : f) out.push_back(v.toDouble());
    return out;
}

} // namespace counter_day

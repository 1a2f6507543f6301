/*
 * Two checks, a HEAD request to the cloud and a trial write into the storage folder, each leave a
 * status and a message in the bar's members, and refresh() draws the pills, the recheck button and
 * the bar's own tone from them. runChecks() starts both, from the first show, the button or a
 * caller, while connectivityChanged() can ask for the internet one alone. The work goes through
 * runAsync, and its results come back by setInternet() and setStorage().
 */
#include "screens/session/system_health_bar.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QToolButton>

#include "widgets/run_async.h"
#include "widgets/next_frame_watch.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

SystemHealthBar::SystemHealthBar(QUrl cloudBase, QString storageFolder, QWidget* parent)
    : QFrame(parent), m_cloudBase(std::move(cloudBase)), m_storageFolder(std::move(storageFolder)) {
    setObjectName(QStringLiteral("systemHealthBar"));
    // The role goes first: the pills made inside a styled bar are styled once, not again when it is set.
    theme::setRole(this, Role::washPanel, StatusPill::colourOf(CheckStatus::checking));
    m_internetPill = new StatusPill(QStringLiteral("Internet"), QStringLiteral("≋"), this);
    m_internetPill->setObjectName(QStringLiteral("internetPill"));
    m_storagePill = new StatusPill(QStringLiteral("Local DB"), QStringLiteral("⛁"), this);
    m_recheck = new QToolButton(this);
    m_recheck->setObjectName(QStringLiteral("recheckButton"));
    m_recheck->setToolTip(QStringLiteral("Recheck"));
    m_recheck->setText(QStringLiteral("⟳"));
    m_recheck->setAutoRaise(true);
    connect(m_recheck, &QToolButton::clicked, this, &SystemHealthBar::runChecks);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    row->addWidget(m_internetPill);
    row->addWidget(m_storagePill);
    row->addStretch();
    row->addWidget(m_recheck);
    // Has to come after the pills and the button exist, since refresh() uses all three. No check
    // runs yet: both statuses still hold "checking", so the button starts hidden.
    refresh();
}

// The request's work holds its own share of the flag, so it can still read it after the bar's
// members are gone.
SystemHealthBar::~SystemHealthBar() { m_gone->store(true); }

void SystemHealthBar::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Later shows keep the last results; the button or another caller has to ask for new ones.
    if (m_started) return;
    m_started = true;
    // The first request loads the network's TLS support, which the screen does not need in order
    // to be drawn: the checks start once it is on the screen, showing "checking" until then.
    NextFrameWatch::after(window(), this, [this] { runChecks(); });
}

void SystemHealthBar::runChecks() {
    // Set here too, so that a call made before the first show takes the place of the automatic
    // round.
    m_started = true;
    m_internet = CheckStatus::checking;
    m_storage = CheckStatus::checking;
    m_internetMessage.clear();
    m_storageMessage.clear();
    refresh();
    checkInternet();
    checkStorage();
}

// Other than for None, the pill keeps its earlier status while the new request runs; it does not
// go back to "checking" here.
void SystemHealthBar::connectivityChanged(ConnectivityKind kind) {
    if (kind == ConnectivityKind::None) {
        setInternet(CheckStatus::error, QStringLiteral("No network connection"));
        return;
    }
    checkInternet();
}

// The order of the tests decides: a timeout or a cancel wins even when an answer's head was read,
// and the reasons for a failed connection count only when no head came.
std::pair<CheckStatus, QString> SystemHealthBar::internetOutcome(const HttpExchangeOutcome& outcome) {
    if (outcome.timedOut || outcome.cancelled) return {CheckStatus::error, QStringLiteral("Connection timed out")};
    if (outcome.headRead) {
        // A 404 for "/" still gives ok with an empty message, while a 503 gives "Server error
        // (503)".
        if (outcome.status >= 500) return {CheckStatus::error, QStringLiteral("Server error (%1)").arg(outcome.status)};
        return {CheckStatus::ok, QString()};
    }
    // A failed TLS handshake is kept out of this case and gets the general message below, not the
    // one about internet access.
    if (outcome.connectionFailed && !outcome.tlsHandshakeFailed)
        return {CheckStatus::error,
                outcome.connectionError.isEmpty() ? QStringLiteral("No internet access") : outcome.connectionError};
    return {CheckStatus::error, QStringLiteral("Cannot reach server")};
}

void SystemHealthBar::checkInternet() {
    // The address itself, without the API's path: any answer below 500 means the cloud is there.
    QUrl target;
    target.setScheme(m_cloudBase.scheme());
    target.setHost(m_cloudBase.host());
    target.setPort(m_cloudBase.port());
    target.setPath(QStringLiteral("/"));
    runAsync(
        this,
        [target, gone = m_gone] {
            HttpExchangeHooks hooks;
            // The hook takes a bare pointer; the `gone` captured by the lambda keeps the flag
            // alive for as long as the request may read it.
            hooks.cancelled = gone.get();
            const HttpExchangeLimits limits{kInternetTimeoutMs, kInternetTimeoutMs, kInternetTimeoutMs,
                                            kInternetTimeoutMs, 64 * 1024};
            return internetOutcome(httpExchange(HttpExchangeRequest{target, "HEAD", {}, std::nullopt}, limits, hooks));
        },
        [this](AsyncResult<std::pair<CheckStatus, QString>> result) {
            // A result that is not ok carries no value to read, so it is worded like a server that
            // cannot be reached.
            const auto [status, message] =
                result.ok() ? *result.value : std::pair{CheckStatus::error, QStringLiteral("Cannot reach server")};
            if (status == CheckStatus::error) qDebug().noquote() << "SystemHealthBar: cloud check failed:" << message;
            setInternet(status, message);
        });
}

bool SystemHealthBar::probeStorage(const QString& folder) {
    // An empty path would make QDir stand for the working directory, and the probe would test the
    // wrong folder.
    if (folder.isEmpty()) return false;
    QFile probe(QDir(folder).filePath(kProbeFileName));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = probe.write("1") == 1;
    probe.close();
    // Removal is tried before the write is judged, so that a failed write does not leave the probe
    // file behind.
    const bool removed = probe.remove();
    return written && removed;
}

void SystemHealthBar::checkStorage() {
    // The work gets its own copy of the path and so never reads the bar's members.
    const QString folder = m_storageFolder;
    runAsync(
        this, [folder] { return probeStorage(folder); },
        [this](AsyncResult<bool> result) {
            if (result.ok() && *result.value)
                setStorage(CheckStatus::ok, QString());
            else
                setStorage(CheckStatus::error, QStringLiteral("Storage not accessible"));
        });
}

void SystemHealthBar::setInternet(CheckStatus status, const QString& message) {
    m_internet = status;
    m_internetMessage = message;
    refresh();
}

void SystemHealthBar::setStorage(CheckStatus status, const QString& message) {
    m_storage = status;
    m_storageMessage = message;
    refresh();
}

void SystemHealthBar::refresh() {
    m_internetPill->setStatus(m_internet, m_internetMessage);
    m_storagePill->setStatus(m_storage, m_storageMessage);
    // "Checking" outranks an error: with the internet failed and storage still running, the bar
    // stays muted and the button hidden. Once neither is running, a single error is enough for the
    // error tone.
    const bool checking = m_internet == CheckStatus::checking || m_storage == CheckStatus::checking;
    m_recheck->setVisible(!checking);
    CheckStatus overall = CheckStatus::error;
    if (checking)
        overall = CheckStatus::checking;
    else if (m_internet == CheckStatus::ok && m_storage == CheckStatus::ok)
        overall = CheckStatus::ok;
    theme::setRole(this, Role::washPanel, StatusPill::colourOf(overall));
}

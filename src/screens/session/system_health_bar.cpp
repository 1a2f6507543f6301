#include "screens/session/system_health_bar.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QToolButton>

#include "widgets/run_async.h"
#include "widgets/next_frame_watch.h"
#include "widgets/theme_tones.h"

namespace {

// Failures of the connection itself, where the socket's own text says what went wrong.
bool isSocketFailure(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError: return true;
    default: return false;
    }
}

} // namespace

SystemHealthBar::SystemHealthBar(QUrl cloudBase, QString storageFolder, QWidget* parent)
    : QFrame(parent), m_cloudBase(std::move(cloudBase)), m_storageFolder(std::move(storageFolder)),
      m_network(new QNetworkAccessManager(this)) {
    setObjectName(QStringLiteral("systemHealthBar"));
    // The sheet goes first: the pills made inside a styled bar are styled once, not again when it is set.
    setStyleSheet(sheetOf(CheckStatus::checking));
    m_internetPill = new StatusPill(QStringLiteral("Internet"), QStringLiteral("≋"), this);
    m_storagePill = new StatusPill(QStringLiteral("Local DB"), QStringLiteral("⛁"), this);
    m_recheck = new QToolButton(this);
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
    refresh();
}

SystemHealthBar::~SystemHealthBar() {
    // A request still in flight must not report to a bar that is half gone.
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>()) reply->disconnect(this);
    delete m_network;
}

void SystemHealthBar::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (m_started) return;
    m_started = true;
    // The first request loads the network's TLS support, which the screen does not need in order
    // to be drawn: the checks start once it is on the screen, showing "checking" until then.
    NextFrameWatch::after(window(), this, [this] { runChecks(); });
}

void SystemHealthBar::runChecks() {
    m_started = true;
    m_internet = CheckStatus::checking;
    m_storage = CheckStatus::checking;
    m_internetMessage.clear();
    m_storageMessage.clear();
    refresh();
    checkInternet();
    checkStorage();
}

void SystemHealthBar::connectivityChanged(ConnectivityKind kind) {
    if (kind == ConnectivityKind::None) {
        setInternet(CheckStatus::error, QStringLiteral("No network connection"));
        return;
    }
    checkInternet();
}

std::pair<CheckStatus, QString> SystemHealthBar::internetOutcome(std::optional<int> httpStatus,
                                                                 QNetworkReply::NetworkError error,
                                                                 const QString& errorText, bool timedOut) {
    if (timedOut) return {CheckStatus::error, QStringLiteral("Connection timed out")};
    if (httpStatus && *httpStatus > 0) {
        if (*httpStatus >= 500) return {CheckStatus::error, QStringLiteral("Server error (%1)").arg(*httpStatus)};
        return {CheckStatus::ok, QString()};
    }
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return {CheckStatus::error, QStringLiteral("Connection timed out")};
    if (isSocketFailure(error))
        return {CheckStatus::error, errorText.isEmpty() ? QStringLiteral("No internet access") : errorText};
    return {CheckStatus::error, QStringLiteral("Cannot reach server")};
}

void SystemHealthBar::checkInternet() {
    // The address itself, without the API's path: any answer below 500 means the cloud is there.
    QUrl target;
    target.setScheme(m_cloudBase.scheme());
    target.setHost(m_cloudBase.host());
    target.setPort(m_cloudBase.port());
    target.setPath(QStringLiteral("/"));
    QNetworkRequest request(target);
    QNetworkReply* reply = m_network->head(request);
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty("timedOut", true);
        reply->abort();
    });
    timer->start(kInternetTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const auto [status, message] =
            internetOutcome(code.isValid() ? std::optional<int>(code.toInt()) : std::nullopt, reply->error(),
                            reply->errorString(), reply->property("timedOut").toBool());
        if (status == CheckStatus::error) qDebug().noquote() << "SystemHealthBar: cloud check failed:" << message;
        setInternet(status, message);
    });
}

bool SystemHealthBar::probeStorage(const QString& folder) {
    if (folder.isEmpty()) return false;
    QFile probe(QDir(folder).filePath(kProbeFileName));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = probe.write("1") == 1;
    probe.close();
    const bool removed = probe.remove();
    return written && removed;
}

void SystemHealthBar::checkStorage() {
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

QString SystemHealthBar::sheetOf(CheckStatus overall) {
    QColor tint = StatusPill::colourOf(overall);
    tint.setAlpha(20);
    return QStringLiteral("#systemHealthBar { background: %1; border-radius: 8px; }").arg(tone::cssName(tint));
}

void SystemHealthBar::refresh() {
    m_internetPill->setStatus(m_internet, m_internetMessage);
    m_storagePill->setStatus(m_storage, m_storageMessage);
    const bool checking = m_internet == CheckStatus::checking || m_storage == CheckStatus::checking;
    m_recheck->setVisible(!checking);
    CheckStatus overall = CheckStatus::error;
    if (checking)
        overall = CheckStatus::checking;
    else if (m_internet == CheckStatus::ok && m_storage == CheckStatus::ok)
        overall = CheckStatus::ok;
    const QString sheet = sheetOf(overall);
    if (styleSheet() != sheet) setStyleSheet(sheet);
    if (!checking) Q_EMIT checksSettled();
}

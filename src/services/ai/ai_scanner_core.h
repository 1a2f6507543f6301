#pragma once

#include <QDebug>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "services/cloud/cloud_http_client.h"

class AppDatabase;
class Clock;
class SecurityUtils;

// What sets one scanner apart from the other two; everything else of a scan is the same.
struct AiScannerProfile {
    // Begins every log line of the scanner.
    QString className;
    bool logsConfigLoaded = false;
    bool logsFlushCount = false;
    // After the class name, before the error.
    QString flushErrorText = QStringLiteral(": flush error: ");
    // The reply text is trimmed and a code fence around it removed.
    bool stripsCodeFences = false;
};

// The model name and the deciphered service key. Held in memory only; never logged.
struct AiConfig {
    QString apiKey;
    QString model;
};

// How long the AI calls may take, in ms.
struct AiTimeouts {
    int cloudConnectMs = 15000;
    int cloudReceiveMs = 15000;
    int modelConnectMs = 15000;
    int modelReceiveMs = 45000;
    // However the service paces its answer, the model request ends here.
    int modelTotalMs = 120000;
};

// What the scanners need of the terminal, each read when it is needed.
struct AiScanEnvironment {
    static inline const QString kDefaultModel = QStringLiteral("gemini-2.5-flash");

    // The cloud API base, the AI service's base and the whole-call limit of cloud calls.
    CloudSettings cloud;
    AiTimeouts timeouts;
    const SecurityUtils* security = nullptr;
    std::function<std::optional<QString>()> accessToken;
    // The signed-in user's vendor ("" when nobody is signed in).
    std::function<QString()> vendorId;
    // The open vendor database; throws the not-initialized failure when none is open.
    std::function<std::shared_ptr<AppDatabase>()> database;
    // The device's own clock stamps the queued usage reports.
    std::shared_ptr<const Clock> deviceClock;
};

// The usage reports of all three scanners and their queue. A report and a flush run on this
// queue's own threads, never waited for by a scan; one flush runs at a time on the terminal (a
// flush asked for while one runs is left to it), and a queued report is deleted only after its own
// send succeeded. A flush a scan starts sends what was queued before it was asked: a report that
// failed after that waits for the next scan's flush, however late the pool runs the first.
class AiUsageQueue {
public:
    explicit AiUsageQueue(std::shared_ptr<const AiScanEnvironment> environment);
    ~AiUsageQueue();
    AiUsageQueue(const AiUsageQueue&) = delete;
    AiUsageQueue& operator=(const AiUsageQueue&) = delete;

    void startReport(std::shared_ptr<const CloudHttpClient> client, const AiScannerProfile& profile);
    void startFlush(std::shared_ptr<const CloudHttpClient> client, const AiScannerProfile& profile);
    // The same, blocking (the flush sends everything queued). Neither throws.
    void report(const CloudHttpClient& client, const AiScannerProfile& profile);
    void flush(const CloudHttpClient& client, const AiScannerProfile& profile);
    // Waits until the reports and flushes started so far have ended.
    void waitForIdle();

private:
    // How many flushes had been asked for when a report was started or a flush sends.
    using Asked = quint64;
    static constexpr Asked kEverything = ~Asked(0);
    void report(const CloudHttpClient& client, const AiScannerProfile& profile, Asked askedAtStart);
    void flush(const CloudHttpClient& client, const AiScannerProfile& profile, Asked askedBefore);

    std::shared_ptr<const AiScanEnvironment> m_env;
    std::mutex m_flushMutex;
    std::atomic<Asked> m_flushesAsked{0};
    std::mutex m_queuedMutex;
    // The rows this run's reports queued, by the flushes asked for before their report started:
    // a flush sends only a row queued by a report started before it was asked.
    std::map<qint64, Asked> m_queuedAfter;
    QThreadPool m_pool;
};

// One scanner's copy of the shared machinery: its cloud client of the AI endpoints, its
// configuration cache and the common scan sequence up to the decoded reply. Safe from any thread;
// every call blocks (never on the GUI thread).
class AiScanner {
public:
    AiScanner(AiScannerProfile profile, std::shared_ptr<const AiScanEnvironment> environment,
              std::shared_ptr<AiUsageQueue> usage);

    const AiScannerProfile& profile() const { return m_profile; }
    const CloudHttpClient& cloudClient() const { return *m_client; }
    AiUsageQueue& usage() const { return *m_usage; }

    // The cached configuration, else the cloud's ("config"); throws on every failure and then
    // caches nothing.
    AiConfig fetchConfig(const std::shared_ptr<HttpCancelToken>& cancel = {});
    bool hasConfig() const;
    // Sign-out forgets the configuration.
    void clearConfig();

    // The common sequence: the queue's flush started, the configuration, `textPart` (the prompt
    // text), the image as base64 with its MIME type, the model request, the usage report started
    // on a 2xx answer. Gives the answer's JSON object; throws on every failure, and no failure
    // text carries the model request's address, key or body.
    QJsonObject requestReply(const QString& imagePath, const std::function<QString()>& textPart,
                             const std::shared_ptr<HttpCancelToken>& cancel);

    // The object the reply text holds, or none when the reply has no text (the empty result).
    // Throws when the text is not a JSON object.
    static std::optional<QJsonObject> replyObject(const AiScannerProfile& profile, const QJsonObject& reply);

    // The scanner's result from a reply: `read` of its object, or `empty` when there is none or
    // anything about it fails (logged as the scanner's parse error, without the reply's text).
    template <class Result, class Read>
    static Result parseReply(const AiScannerProfile& profile, const QJsonObject& reply, Result empty, Read read) {
        try {
            const std::optional<QJsonObject> object = replyObject(profile, reply);
            if (!object) return empty;
            return read(*object);
        } catch (const std::exception& e) {
            qDebug().noquote() << profile.className + QStringLiteral(": parse error: ") + QString::fromUtf8(e.what());
            return empty;
        }
    }

    static void throwIfCancelled(const std::shared_ptr<HttpCancelToken>& cancel);

private:
    AiScannerProfile m_profile;
    std::shared_ptr<const AiScanEnvironment> m_env;
    std::shared_ptr<AiUsageQueue> m_usage;
    std::shared_ptr<const CloudHttpClient> m_client;
    mutable QMutex m_mutex;
    std::optional<AiConfig> m_config;
};

// The MIME type of an image from its file name: png, webp, heic and heif by their extension (in any
// case), everything else image/jpeg.
QString aiMimeTypeFromPath(const QString& path);

#include "utils/keychain_secure_store.h"

#include <future>
#include <memory>
#include <mutex>
#include <qt6keychain/keychain.h>

#include "utils/event_thread.h"

namespace {

// QtKeychain keeps one job queue per process and is not safe to drive from several threads, so
// every job of the process runs on one thread; callers on any other thread wait for the result. The
// thread is shared by the stores alive and joined when the last of them goes (the application's
// context owns its store), so it never ends inside the process's exit.
std::shared_ptr<EventThread> sharedKeychainThread() {
    static std::mutex mutex;
    static std::weak_ptr<EventThread> shared;
    std::lock_guard lock(mutex);
    std::shared_ptr<EventThread> thread = shared.lock();
    if (!thread) {
        thread = std::make_shared<EventThread>(QStringLiteral("keychain"));
        shared = thread;
    }
    return thread;
}

struct Outcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

template <typename MakeJob>
Outcome runJob(const EventThread& thread, MakeJob makeJob) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> result = promise->get_future();
    QMetaObject::invokeMethod(
        thread.context(),
        [makeJob, promise] {
            QKeychain::Job* job = makeJob();
            job->setAutoDelete(true);
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* done) {
                Outcome outcome{done->error(), done->errorString(), {}};
                if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) outcome.text = read->textData();
                promise->set_value(outcome);
            });
            job->start();
        },
        Qt::QueuedConnection);
    return result.get();
}

SecureStoreError failure(const Outcome& outcome) {
    return SecureStoreError(QStringLiteral("%1 (keychain error %2)").arg(outcome.errorString).arg(int(outcome.error)));
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service)
    : m_service(std::move(service)), m_thread(sharedKeychainThread()) {}

KeychainSecureStore::~KeychainSecureStore() = default;

std::optional<QString> KeychainSecureStore::read(const QString& key) {
    const Outcome outcome = runJob(*m_thread, [service = m_service, key] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        return job;
    });
    if (outcome.error == QKeychain::EntryNotFound) return std::nullopt;
    if (outcome.error != QKeychain::NoError) throw failure(outcome);
    return outcome.text;
}

void KeychainSecureStore::write(const QString& key, const QString& value) {
    const Outcome outcome = runJob(*m_thread, [service = m_service, key, value] {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(value);
        return job;
    });
    if (outcome.error != QKeychain::NoError) throw failure(outcome);
}

void KeychainSecureStore::remove(const QString& key) {
    const Outcome outcome = runJob(*m_thread, [service = m_service, key] {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        return job;
    });
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) throw failure(outcome);
}

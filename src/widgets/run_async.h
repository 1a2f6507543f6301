#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "utils/app_exception.h"
#include "utils/error_handler.h"
#include "utils/http_failure.h"

// The outcome of blocking work run off the GUI thread: its value, or the failure it threw.
template <class T>
struct AsyncResult {
    std::optional<T> value;
    std::exception_ptr error;
    bool ok() const { return !error; }
    // The text a screen shows for the failure (empty when there is none).
    QString message() const;
};

template <>
struct AsyncResult<void> {
    std::exception_ptr error;
    bool ok() const { return !error; }
    QString message() const;
};

// A failure as a user-readable text: a failed cloud call by the fixed network messages, any other
// failure of the system by its own message, anything else as the generic one.
inline QString asyncErrorMessage(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure& failure) {
        return AppErrorHandler::toUserMessage(failure);
    } catch (const AppException& e) {
        return e.message();
    } catch (...) {
        return AppErrorHandler::kUnexpected;
    }
}

template <class T>
QString AsyncResult<T>::message() const {
    return asyncErrorMessage(error);
}
inline QString AsyncResult<void>::message() const { return asyncErrorMessage(error); }

// Runs `work` (a blocking call of the services) on the thread pool and hands its AsyncResult to
// `onDone` on `context`'s thread. When `context` is destroyed first, `onDone` is never called; the
// work itself runs to its end, so it must not touch the context (capture services, not the screen).
template <class Work, class Done>
void runAsync(QObject* context, Work work, Done onDone) {
    using T = std::invoke_result_t<Work>;
    using Result = AsyncResult<T>;
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context,
                     [watcher, onDone = std::move(onDone)]() mutable {
                         Result result = watcher->result();
                         watcher->deleteLater();
                         onDone(std::move(result));
                     });
    watcher->setFuture(QtConcurrent::run([work = std::move(work)]() mutable {
        Result result;
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                result.value.emplace(work());
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    }));
}

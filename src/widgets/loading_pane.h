#pragma once

#include <QStackedWidget>
#include <QString>
#include <type_traits>
#include <utility>

#include "widgets/run_async.h"

class QLabel;
class QPushButton;

// The part of a screen that loads: a busy page while the services work, the screen's content, an
// empty page when there is nothing to show and a failed page with the failure's text (and Retry,
// when the screen can load again). The pages stand in the order of State, so a screen that steps
// through them itself (setCurrentIndex) and one that lets load() do it read the same state(). Each load is numbered, so an answer that arrives after a newer
// load started, or after cancel(), is dropped: a slow first read never overwrites a fresher one.
class LoadingPane : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { busy, content, empty, failed };

    explicit LoadingPane(QWidget* parent = nullptr);

    // The content page (owned by the pane). Replacing it deletes the one before.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // A screen's own empty page in place of the plain text (owned by the pane).
    void setEmptyPage(QWidget* page);

    void setBusyText(const QString& text);
    // A spinner in `colour`, `diameter` pixels across, in place of the busy page's text, or over `text`.
    void setBusySpinner(const QColor& colour, int diameter = 36, const QString& text = {});
    // A screen's own busy page (a progress bar, a way to stop), owned by the pane.
    void setBusyPage(QWidget* page);
    void setEmptyText(const QString& text);
    // What stands before the failure's own text ("Error: " makes "Error: No internet…").
    void setFailurePrefix(const QString& prefix) { m_failurePrefix = prefix; }
    // A sign in `colour` over the failure's text (a warning mark).
    void setFailureSign(const QString& sign, const QColor& colour);
    // A line between the sign and the failure's text that says what failed ("Failed to load …").
    void setFailureTitle(const QString& title);
    // Whether the failed page offers "Retry" (which emits retryRequested()).
    void setRetryable(bool retryable);

    State state() const { return State(currentIndex()); }
    // The failed page's whole text (prefix included); empty unless the state is failed.
    QString failureText() const;
    // The failed page's text, for a screen that words the failure itself.
    QLabel* failureLabel() const { return m_failedText; }
    QPushButton* retryButton() const { return m_retry; }

    void showBusy();
    void showContent();
    void showEmpty();
    void showFailed(const QString& message);
    // The page of a list read a page at a time: busy while its first page is `reading`, the content
    // while it has `rows`, else the failed page with `failure` when one is given (a list never read
    // says why rather than "none"), else the empty page.
    void showRows(bool reading, bool rows, const QString& failure = {});

    // Shows the busy page and runs `work` off the GUI thread. Its answer, when still the newest,
    // fails the pane with the failure's text or is handed to `apply` on the GUI thread; `apply`
    // returns whether there is anything to show (true: the content, false: the empty page). A
    // void `work` hands `apply` nothing.
    template <class Work, class Apply>
    void load(Work work, Apply apply) {
        run(std::move(work), std::move(apply), true);
    }
    // As load(), but the page shown stays until the answer arrives: a read again after a change,
    // with what was read before still in view.
    template <class Work, class Apply>
    void reload(Work work, Apply apply) {
        run(std::move(work), std::move(apply), false);
    }

    // Drops the answer of any load still running; the page shown stays.
    void cancel() { ++m_generation; }
    int generation() const { return m_generation; }

Q_SIGNALS:
    // After each answer the pane applied (content, empty or failed alike).
    void settled();
    void retryRequested();

private:
    template <class Work, class Apply>
    void run(Work work, Apply apply, bool busy);
    void show(State state);
    void replacePage(QWidget*& page, QWidget* with, int index);

    QWidget* m_busy = nullptr;
    QLabel* m_busyText = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyText = nullptr;
    QWidget* m_failed = nullptr;
    QLabel* m_failedText = nullptr;
    QPushButton* m_retry = nullptr;
    QString m_failurePrefix;
    int m_generation = 0;
};

template <class Work, class Apply>
void LoadingPane::run(Work work, Apply apply, bool busy) {
    using T = std::invoke_result_t<Work>;
    const int generation = ++m_generation;
    if (busy) showBusy();
    runAsync(this, std::move(work), [this, generation, apply = std::move(apply)](AsyncResult<T> result) mutable {
        if (generation != m_generation) return;
        if (!result.ok()) {
            showFailed(result.message());
        } else {
            bool shown = false;
            if constexpr (std::is_void_v<T>)
                shown = apply();
            else
                shown = apply(std::move(*result.value));
            shown ? showContent() : showEmpty();
        }
        Q_EMIT settled();
    });
}

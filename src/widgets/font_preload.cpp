/*
 * Loads fonts on a thread in two stages; a condition variable holds back the second until
 * applicationMade() or the destructor sets its flag under the mutex.
 */
#include "widgets/font_preload.h"

#include <QFontDatabase>
#include <fontconfig/fontconfig.h>

// m_thread is declared last, so the members run() uses exist before it starts.
FontPreload::FontPreload(std::function<void()> afterwards)
    : m_afterwards(std::move(afterwards)), m_thread([this] { run(); }) {}

FontPreload::~FontPreload() {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    finish();
}

void FontPreload::applicationMade() {
    {
        std::lock_guard lock(m_mutex);
        m_applicationMade = true;
    }
    m_changed.notify_all();
}

void FontPreload::finish() {
    // After one join the thread is no longer joinable, so the destructor may call this again.
    if (m_thread.joinable()) m_thread.join();
}

void FontPreload::run() {
    // The toolkit's own reading calls this too; made first here, that call finds it done.
    FcInit();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_applicationMade || m_ending; });
    if (!m_applicationMade) return;
    lock.unlock();
    QFontDatabase::families();
    if (m_afterwards) m_afterwards();
}

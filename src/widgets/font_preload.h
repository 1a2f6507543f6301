#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Reads the system's fonts on a thread of its own from the first moment of the run. The font
// configuration's own files load before the toolkit exists (they take longer than the toolkit's
// start); the toolkit's font list is read there once the application object is made, then
// `afterwards` runs there (what the first screen can have drawn ahead). All of it would otherwise
// hold up the first screen, whose first measured text waits for the list. The fonts made from the
// list stay with the thread that makes them, so only the reading moves.
class FontPreload {
public:
    explicit FontPreload(std::function<void()> afterwards = {});
    // Waits for the reading; a run that ends before the application was made only waits for the
    // configuration.
    ~FontPreload();

    FontPreload(const FontPreload&) = delete;
    FontPreload& operator=(const FontPreload&) = delete;

    // Call once the application object exists: the font list is read from here on.
    void applicationMade();
    // Waits until the reading has ended. Called before the application object goes.
    void finish();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_applicationMade = false;
    bool m_ending = false;
    std::function<void()> m_afterwards;
    std::thread m_thread;
};

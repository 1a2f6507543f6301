#pragma once

#include <QMutexLocker>
#include <QObject>
#include <QRecursiveMutex>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

// Makes the parts of a container on first use and keeps them in the order they were made. The
// teardown destroys them in reverse, so each part goes before the parts it was made from — a part's
// maker reaches every part it uses, which makes those first. Nobody keeps a list of parts by hand.
//
// Parts may be asked for from any thread; the ones that are QObjects always live on the thread of
// `home`, whichever thread made them.
class ServiceRegistry {
public:
    explicit ServiceRegistry(const QObject& home) : m_home(home) {}
    ~ServiceRegistry() { teardown(); }
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    // The part in `slot`, made by `make` (which gives a std::unique_ptr<T>) the first time.
    template <class T, class Make>
    T& lazy(T*& slot, Make&& make) {
        QMutexLocker lock(&m_mutex);
        if (!slot) {
            std::unique_ptr<T> made = make();
            if constexpr (std::is_base_of_v<QObject, T>) adopt(*made);
            slot = made.get();
            m_parts.push_back(std::make_unique<Owned<T>>(std::move(made), slot));
        }
        return *slot;
    }

    // A part made already, or none; makes nothing.
    template <class T>
    T* ifMade(T* const& slot) {
        QMutexLocker lock(&m_mutex);
        return slot;
    }

    // Calls `use` with the part in `slot` when it is made and not being torn down; gives whether it
    // did. For a thread of one part that reaches another part made after it: the teardown of that
    // part waits for the calls under way, and later ones find it gone. `use` may itself reach parts
    // this way; it must not wait for the thread that tears the container down.
    template <class T, class Use>
    bool withMade(T* const& slot, Use&& use) {
        T* part;
        {
            QMutexLocker lock(&m_mutex);
            part = slot;
            if (!part) return false;
            ++m_inUse[part];
        }
        struct Release {
            ServiceRegistry& registry;
            const void* part;
            ~Release() {
                QMutexLocker lock(&registry.m_mutex);
                if (--registry.m_inUse[part] == 0) registry.m_inUse.erase(part);
                registry.m_released.notify_all();
            }
        } release{*this, part};
        use(*part);
        return true;
    }

    // Runs `undo` at this place of the teardown: after every part made later is gone.
    void atTeardown(std::function<void()> undo) {
        QMutexLocker lock(&m_mutex);
        m_parts.push_back(std::make_unique<Step>(std::move(undo)));
    }

    // Destroys every part, the last made first.
    void teardown() {
        for (;;) {
            std::unique_ptr<Part> last;
            {
                std::unique_lock lock(m_mutex);
                if (m_parts.empty()) return;
                last = std::move(m_parts.back());
                m_parts.pop_back();
                // Nobody reaches the part from here on; the calls already under way end first.
                if (const void* object = last->forget())
                    m_released.wait(lock, [&] { return m_inUse.find(object) == m_inUse.end(); });
            }
            last.reset(); // without the lock: a part's destructor may wait for its own workers
        }
    }

    // Guards the slots and the container's own shared fields.
    QRecursiveMutex& mutex() { return m_mutex; }

private:
    struct Part {
        virtual ~Part() = default;
        // Empties the part's slot (under the registry's lock); gives the object, if there is one.
        virtual const void* forget() { return nullptr; }
    };
    template <class T>
    struct Owned : Part {
        Owned(std::unique_ptr<T> object, T*& slot) : object(std::move(object)), slot(slot) {}
        // The teardown has emptied the slot (forget) before.
        ~Owned() override { object.reset(); }
        const void* forget() override {
            slot = nullptr;
            return object.get();
        }
        std::unique_ptr<T> object;
        T*& slot;
    };
    struct Step : Part {
        explicit Step(std::function<void()> undo) : undo(std::move(undo)) {}
        ~Step() override {
            if (undo) undo();
        }
        std::function<void()> undo;
    };

    void adopt(QObject& object) {
        // Called on the thread that made the object, which is the only one allowed to move it.
        if (object.thread() != m_home.thread()) object.moveToThread(m_home.thread());
    }

    const QObject& m_home;
    QRecursiveMutex m_mutex;
    std::vector<std::unique_ptr<Part>> m_parts;
    // Under m_mutex: the calls of withMade under way, by part.
    std::map<const void*, int> m_inUse;
    std::condition_variable_any m_released;
};

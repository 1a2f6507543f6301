#pragma once

#include <QMutexLocker>
#include <QObject>
#include <QRecursiveMutex>
#include <functional>
#include <memory>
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
                QMutexLocker lock(&m_mutex);
                if (m_parts.empty()) return;
                last = std::move(m_parts.back());
                m_parts.pop_back();
            }
            last.reset(); // without the lock: a part's destructor may wait for its own workers
        }
    }

    // Guards the slots and the container's own shared fields.
    QRecursiveMutex& mutex() { return m_mutex; }

private:
    struct Part {
        virtual ~Part() = default;
    };
    template <class T>
    struct Owned : Part {
        Owned(std::unique_ptr<T> object, T*& slot) : object(std::move(object)), slot(slot) {}
        ~Owned() override {
            slot = nullptr;
            object.reset();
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
};

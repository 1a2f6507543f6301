#pragma once

#include <mutex>
#include <string>
#include <utility>

// A shared library opened the first time one of its functions is called instead of at start: the
// loader's work for it (mapping it and the libraries it needs, and binding their symbols) then falls
// on the thread that first needs it, mostly a worker, and not on the way to the first window.
//
// The program defines the library's functions it calls under their own names (hidden from other
// libraries), each forwarding to the library's function of that name; see QUARNO_LAZY_FUNCTION.
class LazyLibrary {
public:
    // `name` is the name the system's loader knows the library by, such as "libfoo.so.1", or the
    // library file's path.
    explicit LazyLibrary(std::string name) : m_name(std::move(name)) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The library's own `name`, loading the library on the first call from any thread; null when
    // the library cannot be loaded or lacks the symbol.
    void* symbol(const char* name);
    // Loads it now if not yet tried; whether it is loaded.
    bool load();
    // Why the library could not be loaded, empty while it loads or has not been tried.
    const char* failure() const { return m_failure.c_str(); }

private:
    const std::string m_name;
    std::once_flag m_once;
    void* m_handle = nullptr;
    std::string m_failure;
};

// Inside a forwarding function named like the library's own: `function` is the library's function
// of that name, looked up once, or null when the library or the function is missing.
#define QUARNO_LAZY_FUNCTION(library, name)                                                                            \
    static const auto function = reinterpret_cast<decltype(&::name)>((library).symbol(#name))

#pragma once

#include <mutex>
#include <string>
#include <utility>

// A shared library opened the first time one of its symbols is asked for, from any thread. The
// program links its libraries as usual; this is for the optional module beside the executable (the
// device parts), whose absence must leave the rest of the program working, each part saying why.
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

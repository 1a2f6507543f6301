#include "utils/lazy_library.h"

#include <dlfcn.h>

bool LazyLibrary::load() {
    std::call_once(m_once, [this] {
        m_handle = dlopen(m_name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char* why = dlerror();
            m_failure = m_name + " could not be loaded: " + (why ? why : "unknown reason");
        }
    });
    return m_handle != nullptr;
}

void* LazyLibrary::symbol(const char* name) {
    if (!load()) return nullptr;
    // The module's own definition, never one of the same name elsewhere in the program.
    return dlsym(m_handle, name);
}

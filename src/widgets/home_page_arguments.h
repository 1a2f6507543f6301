#pragma once

#include <QString>
#include <optional>

// A page of the home screen that takes the shell's arguments: the refresh counter (a page reloads
// when the value it receives changes) and the global search (a page searches when the text it
// receives changes to a new non-empty one).
class HomePageArguments {
public:
    virtual ~HomePageArguments() = default;
    virtual void setRefreshCounter(int counter) = 0;
    virtual void setGlobalSearch(const std::optional<QString>& query) { (void)query; }
};

#pragma once

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "config/app_router.h"

// What the screen a test opened closed with, kept as its route's key names it: closed() once it
// closed, as<Result>() the result it closed with (none when it closed without one). A fixture lists
// the result types of the routes it opens; a handler of any other type does not compile.
template <class... Results>
class PopResults {
public:
    void reset() {
        m_closed = false;
        m_results = {};
    }
    bool closed() const { return m_closed; }
    template <class Result>
    const std::optional<Result>& as() const {
        return std::get<std::optional<Result>>(m_results);
    }
    // The handler a push of a route (or a screen) whose result is `Result` is given.
    template <class Result>
    PopHandler<Result> handler() {
        if constexpr (std::is_void_v<Result>) {
            return [this] { m_closed = true; };
        } else {
            return [this](std::optional<Result> result) {
                m_closed = true;
                std::get<std::optional<Result>>(m_results) = std::move(result);
            };
        }
    }
    // Opens `route` (with its argument, when given) on `router`, this recording how it closes.
    template <class Arg, class Result, class... Value>
    void push(AppRouter& router, const Route<Arg, Result>& route, Value&&... argument) {
        reset();
        router.push(route, std::forward<Value>(argument)..., handler<Result>());
    }

private:
    bool m_closed = false;
    std::tuple<std::optional<Results>...> m_results;
};

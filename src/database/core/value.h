#pragma once

#include <optional>
#include <type_traits>
#include <utility>

// A field of a partial-write record: absent, or present with a value. For a nullable column T is
// std::optional<U>, so a present value may itself be null (which writes NULL).
template <class T>
class Value {
public:
    Value() = default;

    template <class U,
              std::enable_if_t<std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Value<T>>, int> = 0>
    Value(U&& v) : m_present(true), m_value(std::forward<U>(v)) {}

    static Value absent() { return Value(); }

    bool present() const { return m_present; }
    bool absentValue() const { return !m_present; }
    const T& value() const { return m_value; }
    // The value when present, else the fallback.
    T valueOr(T fallback) const { return m_present ? m_value : std::move(fallback); }

    bool operator==(const Value& other) const {
        return m_present == other.m_present && (!m_present || m_value == other.m_value);
    }

private:
    bool m_present = false;
    T m_value{};
};

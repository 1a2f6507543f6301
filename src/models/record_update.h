#pragma once

#include <optional>

// The rule of the records' copy-withs: a value that is given replaces the field, one that is not
// given (or given as none) leaves it, so a copy-with never clears an optional field.
template <class T, class V>
void replaceIfGiven(T& field, const std::optional<V>& given) {
    if (given) field = *given;
}

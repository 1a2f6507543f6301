#pragma once

#include <any>
#include <vector>

// The records a list's rows carry type-erased in `field`, as their own type (each must be one).
template <class Record, class Row>
std::vector<Record> recordsAs(const std::vector<Row>& rows, std::any Row::*field) {
    std::vector<Record> records;
    records.reserve(rows.size());
    for (const Row& row : rows) records.push_back(std::any_cast<const Record&>(row.*field));
    return records;
}

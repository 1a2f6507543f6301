#pragma once

#include "database/core/row_view.h"
#include "database/core/table.h"
#include "utils/json_writer.h"

// The busiest forms of the change set (products, batches, customers, invoices and their lines),
// written straight from the stored row: the same bytes as reading the row, converting it to its
// record and encoding that (ChangeSetEncoders), without building either. A shop's backlog is mostly
// these rows, and the record path spends most of its time making texts and local times it only
// writes out again.
//
// The row must come from a statement over the table's full column list in declared order. A row
// that the record path could not read or convert fails here too, with an exception, possibly after
// part of it was written (the caller takes it back).
namespace change_set_direct {

void product(JsonWriter& w, const RowView& row);
void batch(JsonWriter& w, const RowView& row);
void customer(JsonWriter& w, const RowView& row);
// The invoice object opened and its members written up to "items", which the caller adds (with the
// lines' objects, written by invoiceLine) before closing it.
void invoiceWithoutItems(JsonWriter& w, const RowView& row);
void invoiceLine(JsonWriter& w, const RowView& row);

} // namespace change_set_direct

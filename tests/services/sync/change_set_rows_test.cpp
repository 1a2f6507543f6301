// The change set's own row reader against the data layer's: for every stored value, odd ones
// included, the same row or the same failure.

#include "database/core/table_ops.h"
#include "services/change_sets/change_set_rows.h"
#include "support/change_set_fixture.h"

namespace {

using namespace change_sets;

// What a reader made of one stored row: the row, or the failure's text.
template <class Row>
struct Outcome {
    // Empty when the reader threw an AppException; `failure` then carries its message. A
    // successful read leaves `failure` empty, so comparing the texts also works for rows that were
    // read.
    std::optional<Row> row;
    QString failure;
};

template <class Row>
Outcome<Row> throughTheLayer(Database& db, qint64 id) {
    try {
        return {sql::select<Row>(db, QStringLiteral("WHERE \"id\" = ?"), {id}).at(0), {}};
    } catch (const AppException& e) {
        return {std::nullopt, e.message()};
    }
}

// Selects the same row with the schema's own column list and hands the open view to the change
// set's reader. An id that matches no row would leave both fields empty.
template <class Row>
Outcome<Row> inPlace(Database& db, qint64 id) {
    Outcome<Row> out;
    db.queryEach(QStringLiteral("SELECT ") + Row::schema().selectList() + QStringLiteral(" FROM \"") +
                     Row::schema().sqlName + QStringLiteral("\" WHERE \"id\" = ?"),
                 {id}, [&](const RowView& view) {
                     // The exception is caught inside the callback, so it never has to unwind
                     // through queryEach and the text compared is the one the reader threw.
                     try {
                         out.row = change_set_rows::read<Row>(view);
                     } catch (const AppException& e) {
                         out.failure = e.message();
                     }
                 });
    return out;
}

TEST_F(ChangeSetTest, ReadsEveryStoredValueAsTheDataLayerDoes) {
    struct Odd {
        const char* what;
        const char* column;
        const char* sqlValue;
        // Pins the expected result for the data layer too, so the two readers can't pass by
        // agreeing on the wrong one.
        bool fails;
    };
    // `sqlValue` is SQL source, not a bound value: 'two' brings its own quotes, x'4142' is a blob
    // of the bytes of "AB", and the byte ff in x'41ff42' can't occur in UTF-8.
    const std::vector<Odd> odd = {
        {"a plain row", "invoice_no", "'INV/1'", false},
        {"text that is not UTF-8", "customer_name", "CAST(x'41ff42' AS TEXT)", false},
        {"a blob in a text column", "customer_name", "x'4142'", false},
        {"a fraction in a whole-number column", "sync_version", "2.75", false},
        {"a number as text in a whole-number column", "sync_version", "' 42 '", false},
        {"words in a whole-number column", "sync_version", "'two'", true},
        {"a whole number in a decimal column", "total_amount", "7", false},
        {"words in a decimal column", "total_amount", "'much'", true},
        {"a fraction in a date column", "invoice_date", "1711949400000.9", false},
        {"a date beyond the readable range", "invoice_date", "9000000000000000", true},
        {"a null optional date", "completed_at", "NULL", false},
        {"an optional number as words", "delivery_latitude", "'north'", true},
        {"a status this version does not know", "status", "99", true},
        {"a negative status", "status", "-1", true},
    };
    for (std::size_t i = 0; i < odd.size(); ++i) {
        SCOPED_TRACE(odd[i].what);
        InvoicesCompanion c;
        c.invoiceId = QStringLiteral("INV-%1").arg(i);
        c.vendorId = kVendor;
        // Both optional columns start filled, so the NULL case really replaces a date.
        c.completedAt = std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(1711949400123LL));
        c.deliveryLatitude = std::optional<double>(12.97);
        const qint64 id = sql::insert(conn(), c);
        // The row goes in well-formed and one column is then overwritten by raw SQL, because the
        // typed companion can't hold words in a number field.
        conn().execute(QStringLiteral("UPDATE \"invoices\" SET \"%1\" = %2 WHERE \"id\" = ?")
                           .arg(QLatin1String(odd[i].column), QLatin1String(odd[i].sqlValue)),
                       {id});
        const Outcome<InvoiceRow> layer = throughTheLayer<InvoiceRow>(conn(), id);
        const Outcome<InvoiceRow> here = inPlace<InvoiceRow>(conn(), id);
        EXPECT_EQ(layer.row.has_value(), !odd[i].fails);
        EXPECT_EQ(here.row.has_value(), layer.row.has_value());
        EXPECT_EQ(here.failure, layer.failure);
        // In the failing cases neither side has a row to dereference, and only the messages are
        // compared.
        if (layer.row && here.row) {
            EXPECT_TRUE(*here.row == *layer.row) << here.row->toString().toStdString();
        }
    }
}

} // namespace

#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "models/challan.h"
#include "models/vendor.h"
#include "services/common/books_session.h"
#include "services/common/document_numbers.h"

class Preferences;
class PrintingService;

namespace doc {
class LaidOutDocument;
}

// Purchase challans: the orders drafted for a supplier from the products due for reorder. A challan
// is numbered when first stored, stored with its items (a save replaces them whole) and printed as a "PURCHASE
// CHALLAN". It moves no stock, money or journal entry: the goods arrive on their receipt.
//
// Blocking (database, the print dialog); saving fails with the database service's
// not-initialized message when no vendor database is open.
class ChallanService {
public:
    struct Options {
        // The signed-in user's shop profile, or none.
        std::function<std::optional<Vendor>()> shop;
        // The registered printing service, or null while none is.
        std::function<PrintingService*()> printing;
        // The device's date, which the printed challan carries.
        std::function<QDate()> today;
    };

    // `preferences` keeps the high-water marks of the challan series.
    ChallanService(BooksSession session, Options options, Preferences& preferences);

    // Stores the challan and exactly these items in one transaction, then tells the other
    // terminals. The caller's records are completed in place: the challan's estimated value (order
    // quantity × last cost, summed) and vendor, each item's challan id and vendor, and the challan's
    // number: a new challan takes the next of the terminal's series ("<terminal>/DC<yyyy>/<n>")
    // inside that transaction, one stored before keeps the number it has.
    void saveChallan(ProcurementChallan& challan, std::vector<ChallanItem>& items);
    // Shows the system print dialog with the challan on A4, under "Challan_<number>.pdf"; returns
    // when the dialog is done. Defined with the documents library (services/documents), which
    // draws with Qt Gui: reachable from that library and the layers above it.
    void printChallan(const ProcurementChallan& challan, const std::vector<ChallanItem>& items);
    // The printed challan: header, the items table (continued over pages), the signature line.
    // Also defined with the documents library.
    static doc::LaidOutDocument challanDocument(const ProcurementChallan& challan,
                                                const std::vector<ChallanItem>& items,
                                                const std::optional<Vendor>& shop, const QDate& today);

private:
    BooksSession m_session;
    Options m_options;
    DocumentNumbers m_numbers;
};

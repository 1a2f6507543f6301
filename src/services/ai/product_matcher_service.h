#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "models/ai_scan.h"

class ProductDao;

// Matches scanned lines to the shop's catalogue. For each line it searches, in order, the name as
// read, the aliases, both without a leading dosage-form word, and the name's key words (longest
// first); the first text that finds a product decides, and that product's first-expiry batch with
// stock (undated batches last) comes with it. A scanned text is searched as written, never as a
// pattern. Stock is not filtered here: the callers decide what a product without stock means.
// Blocking (database); the failures of the queries are not caught.
class ProductMatcherService {
public:
    // One result per line, in order, matched one after another.
    static std::vector<AiMatchedItem> matchAll(const std::vector<AiScannedItem>& items, const QString& vendorId,
                                               ProductDao& products);
    static AiMatchedItem matchOne(const AiScannedItem& item, const QString& vendorId, ProductDao& products);

    // The search texts of a line: each trimmed, at least 2 characters, once ignoring case (the
    // first spelling kept).
    static QStringList buildCandidates(const AiScannedItem& item);
    // The text without its first leading dosage-form word ("Tab.", "Syrup", "Eye Drops" ...), trimmed.
    static QString stripDosageForm(const QString& text);
    // The words of a name of 3 characters or more that are neither stop words nor all digits,
    // longest first (ties in the name's order).
    static QStringList keyWords(const QString& name);
    // The quantity rounded up to a whole number.
    static int roundedQuantity(double quantity);

    // A scanned line's quantity in the units `product` is sold in. A list that counts what the pack
    // holds ("10 tablets" of a strip of 10) becomes whole packs, rounded up; a line in a unit that is
    // neither the product's selling unit nor what its pack holds keeps its quantity and says so in
    // `check`. A unit matches in either case, singular or plural; "pcs", the reading's word for a
    // line that names no unit, matches anything.
    struct SellingQuantity {
        int quantity = 1;
        QString check;
    };
    static SellingQuantity sellingQuantity(const AiScannedItem& item, const Product& product);
};

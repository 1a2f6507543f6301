#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class AppContext;

// Fills an empty shop with a small catalogue to try the terminal on: its own taxonomy (a category
// per kind of product, each with a "General" sub-category and type), twenty products, their goods
// receipts from two suppliers (one batch that expired yesterday, one that expires in twenty days,
// one product at its reorder level), four customers (a regular without a phone, a business with a
// GSTIN and no state, one in Kerala, and a nursing home with a credit limit of ₹10,000) and three
// completed bills whose lines carry refill durations: two paid, and the nursing home's ₹8,000 on
// credit. Products and receipts go through the catalogue and batch services, the bills
// through the invoice service on this terminal's own stock check (no other counter holds the new
// batches, so no hub is asked); and a few expenses of the last two months.
class DemoShopSeeder {
public:
    explicit DemoShopSeeder(AppContext& context) : m_context(context) {}

    // For the signed-in user's shop, once its catalogue is empty. Gives whether it seeded.
    bool seedIfEmpty();

    // From now on, every sign-in into a shop with an empty catalogue seeds it, on the global pool.
    static void seedAtEachSignIn(AppContext& context);

    static constexpr int kProductCount = 21;
    static constexpr int kCustomerCount = 4;

private:
    // The twenty products and their goods receipts, inside the seeding's transaction.
    void seedCatalogue(const QString (&suppliers)[2], const QDateTime& now);
    // One category per kind of demo product, each with a "General" sub-category and product type.
    void seedTaxonomy(const QString& vendorId, const QDateTime& now);
    // A completed bill of these products and quantities, each from its nearest-expiry batch; paid in
    // full, or not at all.
    // A handful of expenses of several categories and modes over the last two months, through the
    // expense service, so each is posted to the journal as a recorded one would be.
    void seedExpenses(const QDateTime& now);
    void writeBill(const QString& customerId, const QString& customerName,
                   const std::vector<std::pair<QString, double>>& lines, int durationDays, bool paid);

    AppContext& m_context;
    // The demo products' ids, in the order of the catalogue.
    QStringList m_productIds;
};

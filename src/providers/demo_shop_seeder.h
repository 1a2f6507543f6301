#pragma once

#include <QString>
#include <QStringList>

class AppContext;

// Fills an empty shop with a small catalogue to try the terminal on: twenty products, their goods
// receipts from two suppliers (one batch that expired yesterday, one that expires in twenty days,
// one product at its reorder level), a regular customer and two completed bills whose lines carry
// refill durations. Products and receipts go through the catalogue and batch services, the bills
// through the invoice service (on a shop with a LAN key, once this terminal is its hub).
class DemoShopSeeder {
public:
    explicit DemoShopSeeder(AppContext& context) : m_context(context) {}

    // For the signed-in user's shop, once its catalogue is empty. Gives whether it seeded.
    bool seedIfEmpty();

    // From now on, every sign-in into a shop with an empty catalogue seeds it, on the global pool.
    static void seedAtEachSignIn(AppContext& context);

    static constexpr int kProductCount = 20;

private:
    // A little longer than the LAN side's first election.
    static constexpr int kHubElectionWaitMs = 20000;
    void awaitHubElection();
    void writeBill(const QString& customerId, const QString& customerName, const QStringList& productIds,
                   int durationDays);

    AppContext& m_context;
};

#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <span>

// The categories of a change set: the member each travels under, the table its records are kept
// in, and what the merge, the acknowledgement of an upload and the offer of unsent rows each need
// to know of it. A category is added here, once, and every one of them reads it.
namespace change_set_categories {

struct Category {
    // The change set's member ("salesReturns").
    const char* key;
    // The table its records are stored in.
    const char* table;
    // The business key each record carries and its column, by which an accepted upload marks the
    // rows it sent; none for the categories an upload does not mark.
    const char* keyField = nullptr;
    const char* keyColumn = nullptr;
    // Merged only while an administrator or manager is signed in here.
    bool admin = false;
    // Taken from a peer only when the peer's user is an active administrator or manager of the shop.
    bool peerRestricted = false;
    // Taken from the cloud alone: every counter holds the shop's LAN key, so a peer's signature
    // proves the shop, not who sent it.
    bool cloudOnly = false;
    // How the offer of unsent rows names one record and many, and where it names them (1 first);
    // 0 counts the category among the "other records".
    int offerPlace = 0;
    const char* one = nullptr;
    const char* many = nullptr;
};

// Every category, in the order a change set is merged: the shop's records first, then the
// administrative ones.
std::span<const Category> all();
// The category of a member, or none for a member no category names.
const Category* find(QStringView key);
// The category whose records `table` keeps (each table is one category's); throws for a table no
// category names.
const Category& ofTable(QStringView table);
// The keys of the categories `pick` chooses, in merge order.
QStringList keys(bool (*pick)(const Category&));

} // namespace change_set_categories

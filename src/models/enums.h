/*
 * Pairs each stored enumeration with a StoredEnum specialisation that gives its type name, its
 * fallback value and the text of each value. The enumerators carry no explicit numbers, so they
 * count from 0 and double as indexes into `names`; the two lists must stay in the same order.
 * Everything here is constexpr data with no code of its own.
 */
#pragma once

#include "models/stored_enum.h"

// The enumerations whose positions are stored in the database and sent in change sets.
// Never reorder or insert: a value's index is part of the data. `fallback` is the value a name that
// matches none of the names reads as (see storedEnumFromNameOr).

enum class InvoiceType { retail, homeDelivery, pickup };
template <>
struct StoredEnum<InvoiceType> {
    static constexpr const char* typeName = "InvoiceType";
    static constexpr InvoiceType fallback = InvoiceType::retail;
    // A new value goes at the end of the enum, its text at the end of this array, and the size
    // goes up by one. Too many texts for the size fail to compile, but too few leave null pointers
    // at the end without an error.
    static constexpr std::array<const char*, 3> names{"retail", "homeDelivery", "pickup"};
};

// Not a ranking: cancelled (10) comes after completed (9), and partiallyAccepted (8) lies between
// delivered and completed, so comparing two statuses with < does not tell which is further along.
enum class InvoiceStatus {
    draft,
    confirmed,
    picking,
    picked,
    readyForPickup,
    readyForDelivery,
    outForDelivery,
    delivered,
    partiallyAccepted,
    completed,
    cancelled,
    returned,
    partiallyReturned
};
template <>
struct StoredEnum<InvoiceStatus> {
    static constexpr const char* typeName = "InvoiceStatus";
    static constexpr InvoiceStatus fallback = InvoiceStatus::draft;
    // Position must equal the enumerator's value: picking is 2 and names[2] is "picking";
    // partiallyReturned is 12, the last of the 13. Two texts swapped here would still compile and
    // would give both statuses the wrong name.
    static constexpr std::array<const char*, 13> names{"draft",
                                                       "confirmed",
                                                       "picking",
                                                       "picked",
                                                       "readyForPickup",
                                                       "readyForDelivery",
                                                       "outForDelivery",
                                                       "delivered",
                                                       "partiallyAccepted",
                                                       "completed",
                                                       "cancelled",
                                                       "returned",
                                                       "partiallyReturned"};
};

enum class PaymentStatus { unpaid, partiallyPaid, paid, refunded, partiallyRefunded };
template <>
struct StoredEnum<PaymentStatus> {
    static constexpr const char* typeName = "PaymentStatus";
    static constexpr PaymentStatus fallback = PaymentStatus::unpaid;
    static constexpr std::array<const char*, 5> names{"unpaid", "partiallyPaid", "paid", "refunded",
                                                      "partiallyRefunded"};
};

enum class FinancialTransactionType {
    sale,
    purchase,
    salesReturn,
    purchaseReturn,
    paymentReceived,
    paymentMade,
    refundGiven,
    refundReceived,
    adjustment
};
template <>
struct StoredEnum<FinancialTransactionType> {
    static constexpr const char* typeName = "FinancialTransactionType";
    // The last value, 8, not the first: an unknown type reads as an adjustment rather than passing
    // for a sale, which is the value a new FinancialTransaction starts with.
    static constexpr FinancialTransactionType fallback = FinancialTransactionType::adjustment;
    // Read row by row, left to right: "paymentMade" ends the second row and is index 5, matching
    // paymentMade in the enum.
    static constexpr std::array<const char*, 9> names{"sale",           "purchase",        "salesReturn",
                                                      "purchaseReturn", "paymentReceived", "paymentMade",
                                                      "refundGiven",    "refundReceived",  "adjustment"};
};

enum class EntityType { customer, supplier, internal };
template <>
struct StoredEnum<EntityType> {
    static constexpr const char* typeName = "EntityType";
    // Differs from the default in FinancialTransaction, which is customer, so an unknown party
    // type is not taken for a customer.
    static constexpr EntityType fallback = EntityType::internal;
    static constexpr std::array<const char*, 3> names{"customer", "supplier", "internal"};
};

enum class ChatMessageType { text, image, invoice, product, customer, procurement };
template <>
struct StoredEnum<ChatMessageType> {
    static constexpr const char* typeName = "ChatMessageType";
    static constexpr ChatMessageType fallback = ChatMessageType::text;
    static constexpr std::array<const char*, 6> names{"text", "image", "invoice", "product", "customer", "procurement"};
};

#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>
#include <initializer_list>

#include "utils/app_exception.h"

// An amount that is not a number or is too large for the books to hold to the paisa.
class AmountOutOfRangeException : public ValidationException {
public:
    using ValidationException::ValidationException;
};

// An amount of money in whole paise. Bills and returns add their figures as Money, never as doubles:
// a double sum of 84.27 + 7.58 + 7.58 + 64.83 + 1.62 + 1.62 lands a hair below 167.50 and would round
// the bill to 167 while the screen, adding in another order, shows 168.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromPaise(qint64 paise) { return Money(paise); }
    // The nearest paisa of a rupee figure that is already to two decimals (a line amount, a tax, a
    // stored total, an amount typed in). Throws AmountOutOfRangeException for an amount that is not
    // finite or lies beyond kMostPaise: a wrapped figure would post a huge amount of the other sign.
    static Money of(double rupees);

    // Past 2^53 paise a double no longer holds every paisa, and a handful of such amounts added in
    // paise would overflow; no shop's figure comes near it (about ₹90 lakh crore).
    static constexpr qint64 kMostPaise = qint64(1) << 53;

    constexpr qint64 paise() const { return m_paise; }
    double rupees() const { return double(m_paise) / 100.0; }

    // To whole rupees, exact halves away from zero: 100.50 → 101, −100.50 → −101, 100.49 → 100.
    Money roundedToRupee() const;

    // "1234.50", "-0.49": two decimals, no grouping.
    QString toString() const;

    constexpr Money operator+(Money o) const { return Money(m_paise + o.m_paise); }
    constexpr Money operator-(Money o) const { return Money(m_paise - o.m_paise); }
    constexpr Money operator-() const { return Money(-m_paise); }
    constexpr Money& operator+=(Money o) {
        m_paise += o.m_paise;
        return *this;
    }
    constexpr Money& operator-=(Money o) {
        m_paise -= o.m_paise;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 paise) : m_paise(paise) {}
    qint64 m_paise = 0;
};

// Refuses, before anything is written, a set of amounts any one of which the books cannot hold.
void requireRecordable(std::initializer_list<double> rupees);

// The totals of a bill, added from its lines' stored amounts in paise.
struct BillTotals {
    Money subtotal;
    Money cgst;
    Money sgst;
    Money igst;
    Money discount;        // the lines' saving against the MRP; never taken off the total
    Money deliveryCharges; // added to the total
    Money billDiscount;    // taken off the total

    Money tax() const { return cgst + sgst + igst; }
    // What the lines, the delivery charge and the bill's discount come to before rounding.
    Money raw() const { return subtotal + tax() + deliveryCharges - billDiscount; }
    Money total() const { return raw().roundedToRupee(); }
    Money roundOff() const { return total() - raw(); }

    // Adds one line's amount, taxes and discount.
    void addLine(double amount, double cgstValue, double sgstValue, double igstValue, double discountValue);
};

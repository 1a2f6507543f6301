#pragma once

#include <QDate>
#include <QString>
#include <vector>

// What a member was paid in a tax year before the first slip this program made for them: months of
// this shop's pay before it kept its payroll here, or the pay of an employer before it as the member
// declares it. Income tax and the yearly and half-yearly professional taxes count these months as
// earlier slips of their state.
//
// Kept on the staff record as a JSON list (text), one entry per stretch of months: a stretch's
// figures are shared evenly over its months, so a stretch with a half-yearly tax deducted in it
// ends with its half-year (September or March).
struct PriorPay {
    QDate from; // first day of the first month
    QDate to;   // first day of the last month, in the same tax year (April–March), not before `from`
    QString employer; // empty: this shop
    QString state;    // where its professional tax was deducted
    double gross = 0;
    double professionalTax = 0;
    double providentFund = 0;
    double incomeTax = 0;

    // The tax year the stretch is in, named by the calendar year of its April.
    int taxYear() const;
    int months() const;

    // Stretches whose months are not whole months of one tax year, or whose figures are negative or
    // not finite, are refused with ValidationException; the text says which and why.
    static void check(const std::vector<PriorPay>& stretches);
    // The stored text of the stretches (empty for none), and back; a text that is not such a list
    // reads as none.
    static QString toText(const std::vector<PriorPay>& stretches);
    static std::vector<PriorPay> fromText(const QString& text);
    // Whether anything is entered for the tax year starting in April of `startYear`.
    static bool entersYear(const std::vector<PriorPay>& stretches, int startYear);
};

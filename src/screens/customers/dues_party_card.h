#pragma once

#include <QFrame>
#include <QString>
#include <optional>

class QLabel;
class QVBoxLayout;

// One party of the dues lists as a card: the initials in the party's colour, the name, the phone and
// city, the GSTIN, a customer's use of the credit limit, and the amount owed with what settling it
// means ("Collect" from a customer, "Pay Now" to a supplier). The focused card is outlined and marked.
class DuesPartyCard : public QFrame {
    Q_OBJECT
public:
    struct Party {
        QString name;
        std::optional<QString> phone;
        std::optional<QString> city;
        std::optional<QString> gstNumber;
        double balance = 0;
        // A customer's; none (0) for a supplier.
        double creditLimit = 0;
        bool customer = true;
    };
    struct CreditBar {
        double ratio = 0; // 0…1
        bool red = false; // above 80 %
        QString text;     // "80% of ₹10,000.00 limit"
    };

    // "AB" for "Asha Bhat", "A" for "Asha", "?" for a blank name.
    static QString initials(const QString& name);
    // None without a limit.
    static std::optional<CreditBar> creditBar(double balance, double creditLimit);

    DuesPartyCard(const Party& party, int height, QWidget* parent = nullptr);

    void setFocused(bool focused);

private:
    void addCreditBar(QVBoxLayout* column, const CreditBar& bar, const QColor& colour);

    QLabel* m_marker = nullptr;
};

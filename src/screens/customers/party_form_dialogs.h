#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QLineEdit;
class QWidget;

// The questions the customer and supplier forms ask.

// Asks whether a new customer or supplier should be stored although stored ones look like it: the
// first three by name (and phone), then "... and N more". `noun` is the party's word in lower case
// ("customer"); `onAnswer` gets true for "Yes, create new" and false for going back (Escape too).
void askAboutDuplicateParty(QWidget* parent, const QString& noun, const QString& title, const QStringList& matches,
                            std::function<void(bool create)> onAnswer);

// "<name>" or "<name> (<phone>)" for each found party.
template <class Party>
QStringList duplicateLines(const std::vector<Party>& found) {
    QStringList lines;
    for (const Party& p : found) lines << (p.phone ? p.name + QStringLiteral(" (") + *p.phone + u')' : p.name);
    return lines;
}

// Offers the district and state a pincode look-up gave in place of what the two fields hold; "Use
// from pincode" writes both, empty values too, "Keep mine" nothing.
void offerPincodeLocation(QWidget* parent, QLineEdit* districtField, QLineEdit* stateField, const QString& district,
                          const QString& state);

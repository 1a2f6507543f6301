#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "models/stored_enum.h"

// How every screen shows a money movement or journal entry. Colours are 32-bit ARGB and icons are
// names of symbols in the rounded icon set; the UI turns both into its own types.
struct TxStyle {
    quint32 color;
    quint32 darkColor;
    QString icon;
    QString label;
    QString shortLabel;
};

// The style of a transaction type name or journal reference type, matched exactly (no trimming, no
// case folding); anything else, and no key at all, gets the "Transaction" style. The records
// returned are shared constants.
const TxStyle& txStyleForKey(const std::optional<QString>& key);

template <class E>
const TxStyle& txStyleFor(E value) {
    return txStyleForKey(storedEnumName(value));
}

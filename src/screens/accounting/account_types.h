#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The five account types in the order the books list them, and what each stands for in a view.
namespace AccountTypes {

inline const QStringList& order() {
    static const QStringList list{QStringLiteral("Asset"), QStringLiteral("Liability"), QStringLiteral("Equity"),
                                  QStringLiteral("Income"), QStringLiteral("Expense")};
    return list;
}

// `forType[i]` for the i-th type of order() (a view's colour or mark of it), `other` for a type
// outside them.
template <class T>
T pick(const QString& type, const std::array<T, 5>& forType, const T& other) {
    const qsizetype i = order().indexOf(type);
    return i < 0 ? other : forType[std::size_t(i)];
}

} // namespace AccountTypes

#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// How an expense is shown: the colour and symbol of its category and the label, colour and symbol
// of its payment mode. Keys are the stored texts, compared exactly (case included, no trimming); a
// text outside the tables gets the fallback row. These decide only the look, never what is stored.
// Colours are 32-bit ARGB; the UI turns the symbols into glyphs of its own.
class ExpenseCategories {
public:
    enum class CategoryIcon { house, lightningBolt, people, deliveryTruck, wrench, megaphone, telephone, shapes, tag };
    enum class ModeIcon { banknotes, bankBuilding, qrCode, creditCard, genericPayment };

    struct Category {
        QString name;
        quint32 color;
        CategoryIcon icon;
    };
    struct Mode {
        QString key;
        QString label;
        quint32 color;
        ModeIcon icon;
    };

    static inline const QString kDefaultCategory = QStringLiteral("Misc");
    static inline const QString kCustomCategory = QStringLiteral("Custom");
    static inline const QString kDefaultMode = QStringLiteral("cash");

    // The nine categories in the order they are offered; "Custom" last.
    static const std::vector<Category>& categories();
    // The four modes in the order they are offered.
    static const std::vector<Mode>& paymentModes();

    static quint32 categoryColor(const QString& category);
    static CategoryIcon categoryIcon(const QString& category);
    // A mode outside the table is labelled with its own stored text.
    static QString modeLabel(const QString& mode);
    static quint32 modeColor(const QString& mode);
    static ModeIcon modeIcon(const QString& mode);
};

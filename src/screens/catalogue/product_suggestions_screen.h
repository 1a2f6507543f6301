#pragma once

#include <QDateTime>
#include <QWidget>
#include <vector>

#include "services/inventory/product_suggestion_service.h"

class AppContext;
class LoadingPane;
class QLabel;
class QPushButton;
class QVBoxLayout;

// "/product-suggestions": the names customers asked for that the catalogue lacks, most asked for
// first. "Add to Inventory" opens the product form with the name filled in and, after a save,
// marks the suggestion added; "Dismiss" closes it with an "UNDO" that brings it back. A failed load
// shows its message with "Retry"; a failed action says so and leaves the list as it was.
class ProductSuggestionsScreen : public QWidget {
    Q_OBJECT
public:
    // A count from this on shows as critical.
    static constexpr qint64 kCriticalCount = 5;

    explicit ProductSuggestionsScreen(AppContext& context, QWidget* parent = nullptr);

    // "Today", "Yesterday", "<n> days ago" up to six days, then the day as "d MMM".
    static QString formatLastSeen(const QDateTime& lastSeenAt, const QDateTime& now);
    static QColor countColour(qint64 requestCount);

    const std::vector<ProductSuggestion>& suggestions() const { return m_suggestions; }
    bool isLoading() const { return m_loading; }
    // Which body shows: "loading", "list", "empty" or "error".
    QString bodyState() const;
    QLabel* pendingBadge() const { return m_pending; }
    QLabel* errorLabel() const;
    QWidget* card(int index) const;
    QPushButton* addButton(int index) const;
    QPushButton* dismissButton(int index) const;

    // Reads the open suggestions again; the cards stay until the answer comes.
    void load();
    void dismiss(int index);
    void addToInventory(int index);

Q_SIGNALS:
    // A load, dismissal, undo or addition has ended (tests wait on it).
    void settled();

private:
    void showList();
    void removeId(qint64 id);
    void undo(const ProductSuggestion& suggestion);

    AppContext& m_context;
    ProductSuggestionService& m_service;
    std::vector<ProductSuggestion> m_suggestions;
    bool m_loading = true;
    bool m_failed = false;

    QLabel* m_pending = nullptr;
    LoadingPane* m_body = nullptr;
    QVBoxLayout* m_cards = nullptr;
    std::vector<QWidget*> m_cardWidgets;
};

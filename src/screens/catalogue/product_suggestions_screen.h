#pragma once

#include <QDateTime>
#include <QWidget>
#include <vector>

#include "services/inventory/product_suggestion_service.h"
#include "widgets/paged_list_model.h"

class AppContext;
class LoadingPane;
class PagedListView;
class QLabel;

// "/product-suggestions": the names customers asked for that the catalogue lacks, most asked for
// first, painted as cards. "Add to Inventory" (or Enter on the highlighted card) opens the product
// form with the name filled in and, after a save, marks the suggestion added; "Dismiss" (or
// Delete) closes it with an "UNDO" that brings it back. A failed load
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
    QLabel* errorLabel() const;
    // What the card of the suggestion at `index` gives its painter for a role of
    // `ActionCardDelegate`, and where its buttons are ("Add to Inventory" 0, "Dismiss" 1) in the
    // list's viewport.
    QVariant cardData(int index, int role) const;
    QRect actionRect(int index, int action) const;

    // Reads the open suggestions again; the cards stay until the answer comes.
    void load();
    void dismiss(int index);
    void addToInventory(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // A load, dismissal, undo or addition has ended (tests wait on it).
    void settled();

private:
    void showList();
    QVariant rowData(const ProductSuggestion& suggestion, int role) const;
    // Takes the card's action `action` for the suggestion at `index` (0 adds, 1 dismisses).
    void act(int index, int action);
    void removeId(qint64 id);
    void undo(const ProductSuggestion& suggestion);

    AppContext& m_context;
    ProductSuggestionService& m_service;
    std::vector<ProductSuggestion> m_suggestions;
    bool m_loading = true;
    bool m_failed = false;

    QLabel* m_pending = nullptr;
    LoadingPane* m_body = nullptr;
    PagedRowsModel<ProductSuggestion>* m_rows = nullptr;
    PagedListView* m_list = nullptr;
    // The button a press went down on (−1: none).
    int m_pressed = -1;
};

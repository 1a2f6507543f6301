#pragma once

#include <QColor>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "screens/catalogue/catalogue_format.h"
#include "widgets/paged_list_model.h"
#include "services/inventory/refill_service.h"

class AppContext;
class LoadingPane;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class PagedListView;
class ReminderRowDelegate;
class UrlOpener;

// "/refill-alerts" and home page 4: the refill reminders of the next 30 days, searched and
// filtered, with a call or a WhatsApp message to the customer (either marks them notified), a mark
// of its own, a dismissal and the two exports of the selected (else the listed) reminders. The
// reminders are painted cards of one list view: a click on a card's tick box chooses it, on an
// action takes it; the arrows move the highlight (from the search field too) and typing on the list
// searches it. Every failure shows in the red snack bar and leaves the list as it was.
class RefillAlertsScreen : public QWidget {
    Q_OBJECT
public:
    enum class Filter { all, today, soon, nextWeek, nextMonth, pending, notified };
    static constexpr int kDaysAhead = 30;
    static inline const QString kChatBase = QStringLiteral("https://wa.me/");
    // Beside the Call and WhatsApp of a customer with no number to reach.
    static inline const QString kNoPhoneNumber = QStringLiteral("No phone number");

    RefillAlertsScreen(AppContext& context, std::shared_ptr<UrlOpener> links, QWidget* parent = nullptr);

    // ---- texts and links ----
    static bool passes(const RefillAlertItem& item, Filter filter);
    // The phone's digits, "91" put before exactly ten of them.
    static QString whatsAppNumber(const QString& phone);
    static QString whatsAppMessage(const QString& customer, const QString& shop, const QString& product);
    static QUrl whatsAppLink(const QString& phone, const QString& message);
    // "tel:" and the phone's digits, one leading "+" kept; none for a phone without a digit.
    static std::optional<QUrl> callLink(const QString& phone);
    static bool hasPhone(const RefillAlertItem& item);
    // "OVERDUE", "TODAY", "SOON" or "IN <n> DAYS", with its colour.
    static std::pair<QString, QColor> urgencyBadge(int daysRemaining);
    static QString finishLabel(const RefillAlertItem& item);
    static bool isUrgent(const RefillAlertItem& item);
    static QString daysLabel(int daysRemaining);

    catalogue::PdfTable pdfTable() const;
    catalogue::WorkbookTable workbookTable() const;

    void load();
    void setFilter(Filter filter);
    void setSelected(int listedIndex, bool selected);
    void toggleSelectAll(bool on);
    void call(int listedIndex);
    void sendWhatsApp(int listedIndex);
    void markAsNotified(int listedIndex);
    void dismiss(int listedIndex);

    bool isLoading() const { return m_loading; }
    bool isDenied() const { return m_denied; }
    Filter filter() const { return m_filter; }
    const std::vector<RefillAlertItem>& listedItems() const { return m_listed; }
    QPushButton* chip(Filter filter) const { return m_chips[int(filter)]; }
    QString emptyText() const;
    // What the card of a listed reminder gives its painter for a role of `ReminderRowDelegate`.
    QVariant cardData(int listedIndex, int role) const;
    // The card's action of that name ("call", "whatsApp", "markNotified", "dismiss", "notifiedIcon"):
    // its text, whether it may be taken and its tip; empty when the card has none.
    QVariantMap cardAction(int listedIndex, const QString& name) const;
    // Where the card's tick box and its action of that name are, in the list's viewport.
    QRect checkRect(int listedIndex) const;
    QRect actionRect(int listedIndex, const QString& name) const;

Q_SIGNALS:
    // A load, mark, dismissal or link has ended (tests wait on it).
    void settled();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildDenied(const QString& term);
    void buildBody();
    void applyFilters();
    void render();
    void arrangeFilters();
    void buildList();
    QVariant rowData(const RefillAlertItem& item, int role) const;
    QVariantList actionsOf(const RefillAlertItem& item) const;
    // What control of a card is at `pos` of the list's viewport (its row and its part; −1 for
    // none), and, on `take`, takes it (ticks the box, takes the action).
    int clickAt(const QPoint& pos, bool take);
    std::vector<RefillAlertItem> exportRows() const;
    int pendingListed() const;
    void notify(const QString& lineItemId, bool fromLink);
    // A link that could not be made or opened, in the red snack bar.
    void tell(const QString& message);
    RefillAlertItem* findAll(const QString& lineItemId);

    AppContext& m_context;
    std::shared_ptr<UrlOpener> m_links;
    QString m_term;
    bool m_denied = false;
    bool m_loading = true;
    std::vector<RefillAlertItem> m_all;
    std::vector<RefillAlertItem> m_listed;
    QString m_shopName = QStringLiteral("Our Shop");
    Filter m_filter = Filter::all;
    bool m_selectAllOn = false;

    QLineEdit* m_search = nullptr;
    QPushButton* m_chips[7] = {};
    QBoxLayout* m_filterBar = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QLabel* m_selectedCount = nullptr;
    QLabel* m_records = nullptr;
    catalogue::ExportButtons m_exports{};
    LoadingPane* m_body = nullptr;
    PagedRowsModel<RefillAlertItem>* m_rows = nullptr;
    PagedListView* m_list = nullptr;
    ReminderRowDelegate* m_delegate = nullptr;
    QLabel* m_emptyText = nullptr;
    // The card's control a press went down on (−1: none): only a release on the same one takes it.
    int m_pressed = -1;
};

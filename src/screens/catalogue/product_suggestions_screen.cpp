/*
 * Lists requested products as cards and lets the user add or dismiss them. One vector,
 * m_suggestions, is the source for what shows: load fills it, removeId shrinks it, and showList
 * hands it to the row model and picks the pane's page. eventFilter turns clicks and keys into a
 * row and an action for act, which calls addToInventory or dismiss. Service calls go through
 * runAsync, and their callbacks change the vector only on success. m_loading and m_failed together
 * decide the page and how a failed load is reported.
 */
#include "screens/catalogue/product_suggestions_screen.h"

#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/catalogue/product_form_routes.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "utils/clock.h"
#include "screens/catalogue/action_card_delegate.h"
#include "widgets/back_button.h"
#include "widgets/card_list_pages.h"
#include "widgets/paged_list_view.h"
#include "widgets/painted_card.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

} // namespace

// The widgets are built first, because showList and load at the end use the label, model and pane
// created here. m_loading starts true, so the closing showList puts up the busy page before the
// first answer comes.
ProductSuggestionsScreen::ProductSuggestionsScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_service(context.inventory().suggestions()) {
    setObjectName(QStringLiteral("ProductSuggestionsScreen"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(backButton(this));
    bar->addWidget(new QLabel(QStringLiteral("Product Suggestions"), this), 1);
    auto* refresh = new QPushButton(QStringLiteral("⟳"), this);
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QPushButton::clicked, this, &ProductSuggestionsScreen::load);
    bar->addWidget(refresh);
    outer->addLayout(bar);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* heading = plainLabel(QStringLiteral("Product Suggestions"), this, Role::headline);
    titles->addWidget(heading);
    titles->addWidget(new QLabel(QStringLiteral("Items customers requested that are not in your stock."), this));
    header->addLayout(titles, 1);
    m_pending = plainLabel(QString(), this, Role::pill);
    m_pending->setObjectName(QStringLiteral("pending"));
    m_pending->hide();
    header->addWidget(m_pending, 0, Qt::AlignTop);
    outer->addLayout(header);

    const CardListPages pages = CardListPages::make(this, tone::accent, true);
    m_body = pages.stack;
    // The model asks rowData for each role it is queried for, so card texts and colours are worked
    // out on demand and not stored with the rows.
    m_rows = new PagedRowsModel<ProductSuggestion>(
        {}, [this](const ProductSuggestion& s, int role) { return rowData(s, role); }, this);
    m_list = new PagedListView(m_body);
    m_list->setObjectName(QStringLiteral("suggestionList"));
    m_list->setItemDelegate(new ActionCardDelegate(m_list));
    m_list->setModel(m_rows);
    // Both objects need the filter: keys go to the list, which holds the focus, while mouse events
    // go to its viewport.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_body->setContent(m_list);
    QVBoxLayout* emptyColumn = pages.emptyColumn;
    QWidget* empty = emptyColumn->parentWidget();
    auto* icon = plainLabel(QStringLiteral("📦"), empty, Role::symbol);
    emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
    auto* none = plainLabel(QStringLiteral("No suggestions yet"), empty, Role::emptyState);
    emptyColumn->addWidget(none, 0, Qt::AlignHCenter);
    auto* hint = new QLabel(QStringLiteral("Items not found during AI scans\nwill appear here."), empty);
    hint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(hint, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    pages.error->setObjectName(QStringLiteral("error"));
    // Setting m_loading before the load shows the busy page in place of the error, and makes load
    // treat another failure as a first one, so the error page returns instead of a snack bar.
    connect(pages.retry, &QPushButton::clicked, this, [this] {
        m_loading = true;
        showList();
        load();
    });
    outer->addWidget(m_body, 1);

    showList();
    load();
}

// Counts whole spans of 24 hours, not calendar dates: 23 hours ago gives 0 and "Today", 47 hours
// gives 1 and "Yesterday", 50 hours gives 2 and "2 days ago".
QString ProductSuggestionsScreen::formatLastSeen(const QDateTime& lastSeenAt, const QDateTime& now) {
    const qint64 days = (now.toMSecsSinceEpoch() - lastSeenAt.toMSecsSinceEpoch()) / kDayMs;
    // A last-seen time ahead of the clock gives zero or a negative count and also reads "Today".
    if (days <= 0) return QStringLiteral("Today");
    if (days == 1) return QStringLiteral("Yesterday");
    if (days < 7) return QStringLiteral("%1 days ago").arg(days);
    // The English locale is fixed so that the month's short name does not follow the system
    // language.
    return QLocale(QLocale::English).toString(lastSeenAt.date(), QStringLiteral("d MMM"));
}

// With the limit at 5, a count of 4 gets the warning tone and 5 the danger tone.
QColor ProductSuggestionsScreen::countColour(qint64 requestCount) {
    return requestCount >= kCriticalCount ? tone::danger : tone::warning;
}

QString ProductSuggestionsScreen::bodyState() const { return CardListPages::pageName(*m_body); }

// The job captures only the service pointer and the callback does the member changes. Each outcome
// ends in showList and settled.
void ProductSuggestionsScreen::load() {
    ProductSuggestionService* service = &m_service;
    runAsync(
        this, [service] { return service->getActiveSuggestions(); },
        [this](AsyncResult<std::vector<ProductSuggestion>> result) {
            // Read before the flag is cleared, since the failure branch below must know whether
            // this load had the busy page up.
            const bool first = m_loading;
            m_loading = false;
            if (result.ok()) {
                m_failed = false;
                m_suggestions = std::move(*result.value);
            } else if (first || m_failed) {
                // Nothing was listed yet: the failure takes the body's place, with a retry.
                m_failed = true;
                m_body->failureLabel()->setText(result.message());
            } else {
                // An earlier load succeeded, so its cards stay listed and the failure is only
                // announced.
                SnackBar::showError(this, result.message());
            }
            showList();
            Q_EMIT settled();
        });
}

// The one place that matches the widgets to the state; call it after changing m_suggestions,
// m_loading or m_failed.
void ProductSuggestionsScreen::showList() {
    m_pending->setVisible(!m_suggestions.empty() && !m_failed && !m_loading);
    m_pending->setText(QStringLiteral("%1 pending").arg(m_suggestions.size()));
    m_rows->setRows(m_suggestions);
    // The order of these checks matters: loading wins over failed, and failed over empty. A failed
    // first load also has an empty vector and would otherwise read as "No suggestions yet".
    if (m_loading) return m_body->showBusy();
    if (m_failed) return m_body->setCurrentIndex(int(LoadingPane::State::failed));
    if (m_suggestions.empty()) return m_body->showEmpty();
    m_body->showContent();
}

QVariant ProductSuggestionsScreen::rowData(const ProductSuggestion& s, int role) const {
    using D = ActionCardDelegate;
    switch (role) {
    case Qt::DisplayRole: return s.suggestedName;
    // The age is taken from the clock when the role is asked for, so a later repaint can move
    // "Today" on to "Yesterday" without a reload.
    case D::DetailRole: return QStringLiteral("Last seen: ") + formatLastSeen(s.lastSeenAt, m_context.clock().now());
    case D::BadgeRole: return QStringLiteral("%1×").arg(s.requestCount);
    case D::BadgeColourRole: return countColour(s.requestCount);
    // The order of these captions sets the action numbers that act receives: 0 adds, 1 dismisses.
    case D::ActionsRole: return QStringList{QStringLiteral("Add to Inventory"), QStringLiteral("Dismiss")};
    default: return {};
    }
}

QLabel* ProductSuggestionsScreen::errorLabel() const { return m_body->failureLabel(); }

QVariant ProductSuggestionsScreen::cardData(int index, int role) const {
    return index >= 0 && index < m_rows->rowCount() ? m_rows->index(index).data(role) : QVariant();
}

// Uses the same item rectangle and font as the hit test in eventFilter, so the result matches
// where clicks are taken. A bad row or action gives an empty rectangle.
QRect ProductSuggestionsScreen::actionRect(int index, int action) const {
    if (index < 0 || index >= m_rows->rowCount()) return {};
    const QModelIndex at = m_rows->index(index);
    const std::vector<QRect> rects = ActionCardDelegate::actionRects(m_list->visualRect(at), at, m_list->font());
    return action >= 0 && action < int(rects.size()) ? rects[size_t(action)] : QRect();
}

void ProductSuggestionsScreen::act(int index, int action) {
    if (action == 0)
        addToInventory(index);
    else
        dismiss(index);
}

bool ProductSuggestionsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        // The keys of the highlighted card's buttons: the main Enter adds it, Delete dismisses it.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The keypad's Enter is a different key, Qt::Key_Enter, and goes on to the list, as does
        // either key when no card is highlighted.
        if ((key == Qt::Key_Return || key == Qt::Key_Delete) && m_list->currentRow() >= 0) {
            act(m_list->currentRow(), key == Qt::Key_Return ? 0 : 1);
            return true;
        }
    } else if (m_list && watched == m_list->viewport()) {
        // The buttons are the card's own: a click on one is taken on its release over the button it
        // went down on and never reaches the list. Each is numbered by row and place.
        const painted::ControlClick click =
            painted::filterControlClick(event, m_pressed, [this](const QPoint& pos, bool take) {
                const QModelIndex at = m_list->indexAt(pos);
                const int hit =
                    at.isValid() ? ActionCardDelegate::actionAt(m_list->visualRect(at), at, m_list->font(), pos) : -1;
                if (hit < 0) return -1;
                // The action runs only when the helper asks to take the click; otherwise the
                // lambda just reports what lies under the pointer.
                if (take) act(at.row(), hit);
                // Two buttons a row make this number unique: row 3 gives 6 for add and 7 for
                // dismiss. It is compared through m_pressed, so a third button would need a larger
                // factor.
                return at.row() * 2 + hit;
            });
        if (click.handled) return click.taken;
    }
    return QWidget::eventFilter(watched, event);
}

// Removes by id and not by index, because a reload may have changed the order while the service
// call ran. An id no longer listed removes nothing.
void ProductSuggestionsScreen::removeId(qint64 id) {
    std::erase_if(m_suggestions, [id](const ProductSuggestion& s) { return s.id == id; });
    showList();
}

void ProductSuggestionsScreen::dismiss(int index) {
    if (index < 0 || index >= int(m_suggestions.size())) return;
    // A copy, since the vector may be replaced before the callback or the later undo needs the id
    // and name.
    const ProductSuggestion suggestion = m_suggestions[size_t(index)];
    ProductSuggestionService* service = &m_service;
    runAsync(
        this, [service, id = suggestion.id] { service->dismiss(id); },
        [this, suggestion](AsyncResult<void> result) {
            if (!result.ok()) {
                SnackBar::showError(this, result.message());
                Q_EMIT settled();
                return;
            }
            removeId(suggestion.id);
            // The snack bar's button can be pressed after the screen is gone, so the action checks
            // a guarded pointer first.
            QPointer<ProductSuggestionsScreen> self(this);
            SnackBar::showWithAction(this, u'"' + suggestion.suggestedName + QStringLiteral("\" dismissed."),
                                     QStringLiteral("UNDO"), [self, suggestion] {
                                         if (self) self->undo(suggestion);
                                     });
            Q_EMIT settled();
        });
}

// The returned value is not used; the list is read again, which puts the suggestion back in its
// place.
void ProductSuggestionsScreen::undo(const ProductSuggestion& suggestion) {
    ProductSuggestionService* service = &m_service;
    runAsync(
        this, [service, id = suggestion.id] { return service->undoDismiss(id); },
        [this](AsyncResult<std::optional<qint64>> result) {
            if (!result.ok()) {
                SnackBar::showError(this, result.message());
                Q_EMIT settled();
                return;
            }
            // No settled here: the load emits it when its own answer arrives, so the signal comes
            // once, after the list is up to date.
            load();
        });
}

// Runs in two steps: the form is opened with the name, and only when it hands back a saved product
// is the suggestion marked as added. Closing the form without a save just emits settled.
void ProductSuggestionsScreen::addToInventory(int index) {
    AppRouter* router = AppRouter::of(this);
    if (!router || index < 0 || index >= int(m_suggestions.size())) return;
    const ProductSuggestion suggestion = m_suggestions[size_t(index)];
    QPointer<ProductSuggestionsScreen> self(this);
    const AddProductScreen::Opening opening{.initialName = suggestion.suggestedName};
    router->push(kAddProductRoute, opening, [self, suggestion](std::optional<Product> saved) {
        // The form can outlive this screen, so the pointer is tested before any member is touched,
        // and again after the service call.
        if (!self) return;
        if (!saved) {
            Q_EMIT self->settled();
            return;
        }
        ProductSuggestionService* service = &self->m_service;
        runAsync(
            self.data(), [service, id = suggestion.id] { service->markAddedToInventory(id); },
            [self, suggestion](AsyncResult<void> marked) {
                if (!self) return;
                // The product is saved either way; only the suggestion's mark failed, and it stays listed.
                if (!marked.ok())
                    SnackBar::showError(self, marked.message());
                else
                    self->removeId(suggestion.id);
                Q_EMIT self->settled();
            });
    });
}

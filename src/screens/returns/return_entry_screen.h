#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <vector>

#include "config/app_router.h"
#include "screens/returns/return_list_screen.h"
#include "widgets/snack_bar.h"

class AppContext;
class LoadingPane;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// What sets one direction's entry apart: its words and look.
struct ReturnEntryKind {
    QString objectName;
    QString title;
    QString changeText;
    QString accent;
    QString lookupIcon;
    QString lookupHeading;
    QString lookupText;
    QString searchText;
    QString partyIcon;
    // The tint of the disc under the party's symbol (none when empty).
    QString partyDisc;
    // Under the party's lines when none are listed (none when empty).
    QString emptyText;
    // The caption of a figure beside the party (none when empty).
    QString figureCaption;
    QString summaryTitle;
    QString valueLabel;
    QString taxLabel;
    QString totalLabel;
    // The supplier's bill number field (none when empty).
    QString referenceLabel;
    QString reasonHint;
    QString confirmText;
    QString noShopState;
    QString created;
    QString updated;
    SnackBar::Kind savedKind = SnackBar::Kind::info;
    // Summary on the side, with a rule and a shadow when below; the accent's look (the look-up's
    // text quiet, the total and the confirm button in the accent, the party's name and the summary's
    // title larger).
    bool decorated = false;
    // The items' scroll area draws no frame, and takes this share of the width.
    bool frameless = false;
    int itemsStretch = 1;
    // A shop profile that cannot be read says why, instead of counting as one without a state.
    bool profileFailureSaysWhy = false;
    QString (*failureText)(const std::exception_ptr&) = nullptr;

    static ReturnEntryKind of(ReturnDirection direction);
};

// The entry of a return: a party (a supplier, or a customer's bill) looked up, how many units of
// each of its lines go back, the summary and the confirmation; the direction's screen lists the
// lines and stores the return. Opened on a stored return it edits that one, on the same party.
// Closes with true after a save.
class ReturnEntryScreen : public QWidget, public ClosesWith<bool> {
    Q_OBJECT
public:
    enum Page { kLoading, kLookup, kItems, kFailed };

    QPushButton* searchButton() const { return m_searchButton; }
    // Another party, for a new return.
    QPushButton* changeButton() const { return m_change; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* plusButton(int index) const;
    QPushButton* minusButton(int index) const;
    QLineEdit* referenceField() const { return m_reference; }
    QLineEdit* reasonField() const { return m_reason; }
    QString failureText() const;

    void submitReturn();

Q_SIGNALS:
    // A load or a save has ended (tests wait on it).
    void settled();

protected:
    // The steppers of one line's card.
    struct Stepper {
        QLabel* quantity;
        QPushButton* minus;
        QPushButton* plus;
    };

    ReturnEntryScreen(AppContext& context, ReturnEntryKind kind, bool editing, QWidget* parent);

    void resizeEvent(QResizeEvent* event) override;

    int page() const;
    void setPage(Page page);
    // A fresh load or save: what an earlier one answers is dropped.
    quint64 nextGeneration() { return ++m_generation; }
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    // Opens the party look-up of `route`; `chosen` gets the record it closes with.
    template <class Record>
    void openSearch(const Route<void, Record>& route, std::function<void(const Record&)> chosen) {
        AppRouter* router = AppRouter::of(this);
        if (!router) return;
        QPointer<ReturnEntryScreen> self(this);
        router->push(route, [self, chosen = std::move(chosen)](std::optional<Record> record) {
            if (self && record) chosen(*record);
        });
    }
    void showFailure(const QString& text);
    // The minus, quantity and plus row of a line's card, stepping line `index`.
    Stepper addStepper(QWidget* card, QBoxLayout* into, int index);
    void clearSteppers() { m_steppers.clear(); }
    const std::vector<Stepper>& steppers() const { return m_steppers; }
    void showFigures(const QString& value, const QString& tax, const QString& total, bool confirmable);
    QStringList figureTexts() const;
    void leave(bool saved);

    // The direction's own parts.
    virtual bool hasParty() const = 0;
    virtual void changeParty() = 0;
    virtual void loadExisting() = 0;
    virtual void step(int index, int by) = 0;
    // The store of the chosen lines for the shop's state; none when nothing is chosen.
    virtual std::function<void()> saveFor(const QString& shopState) = 0;
    // The page was set.
    virtual void pageShown(Page) {}

    AppContext& m_context;
    const ReturnEntryKind m_kind;
    const bool m_editing;
    QLabel* m_partyName = nullptr;
    QLabel* m_partyLine = nullptr;
    QLabel* m_figure = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_cardsHost = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QLineEdit* m_reference = nullptr;
    QLineEdit* m_reason = nullptr;

private:
    void placeSummary();

    quint64 m_generation = 0;
    LoadingPane* m_pages = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_change = nullptr;
    QBoxLayout* m_splitLayout = nullptr;
    QFrame* m_summary = nullptr;
    QLabel* m_value = nullptr;
    QLabel* m_tax = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_confirm = nullptr;
    std::vector<Stepper> m_steppers;
};

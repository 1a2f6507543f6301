#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "config/app_router.h"
#include "utils/error_handler.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

class LoadingPane;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The body of a profile screen: labelled fields on titled cards (two or three to a row on a wide
// window, one on a narrow one) that scroll, a busy page while it loads or saves, and a failure page
// with "Retry" where a load can fail. A six-digit "Pincode" fills the "District" and "State" fields.
class CardForm : public QWidget {
    Q_OBJECT
public:
    // A pincode's district and state, or none. Blocking; never on the GUI thread. Without one, a
    // pincode fills nothing.
    using PincodeLookup = std::function<std::optional<std::pair<QString, QString>>(const QString& pincode)>;

    struct Field {
        Field(const char* card, const char* label, bool required = false, int wideRow = 1,
              const char* narrowLabel = nullptr)
            : card(card), label(label), required(required), wideRow(wideRow), narrowLabel(narrowLabel) {}

        const char* card;
        const char* label;
        bool required;
        // Fields of one card with the same number share a row on a wide window.
        int wideRow;
        // What a narrow window labels it (none: the label).
        const char* narrowLabel;
    };

    // `cardName` is the cards' object name, `columnGap` the space between a row's fields (none: the
    // style's). Built for the width of `parent`'s window.
    CardForm(std::vector<Field> fields, const QString& cardName, int columnGap, PincodeLookup lookup,
             QWidget* parent);

    QLineEdit* field(const QString& label) const;
    // The trimmed text of that field.
    QString text(const char* label) const;
    // The "Required" mark under a required field.
    QLabel* requiredMark(const QString& label) const;
    // Shows the mark of each required field left blank; true when none is.
    bool checkRequired();
    // The card of that title, to add to; and the column below the cards.
    QVBoxLayout* card(const char* title) const;
    QVBoxLayout* column() const { return m_column; }
    // Whether the form was built for a narrow window.
    bool isNarrow() const { return m_narrow; }

    // The busy page over the form while it loads or saves.
    bool isBusy() const;
    void setBusy(bool busy);
    // The failure page with its message and "Retry".
    void showFailure(const QString& text);
    // Starts looking up a six-digit pincode from now on.
    void watchPincode();

    // Stores `edited` with `store` on a worker behind the busy page; a failure says why and keeps the
    // form, success runs `saved` with what was stored, says `done` and closes the screen.
    template <class T>
    void save(QWidget* screen, T edited, std::function<void(T&)> store, const QString& done,
              std::function<void(const T&)> saved) {
        setBusy(true);
        runAsync(
            screen,
            [store, edited]() mutable {
                store(edited);
                return edited;
            },
            [this, screen, done, saved](AsyncResult<T> r) {
                setBusy(false);
                if (!r.ok()) {
                    SnackBar::showError(screen, AppErrorHandler::toUserMessage(r.error));
                    return;
                }
                if (saved) saved(*r.value);
                SnackBar::showSuccess(screen, done);
                if (AppRouter* router = AppRouter::of(screen)) router->maybePop();
            });
    }

Q_SIGNALS:
    void retryRequested();

private:
    struct Built {
        explicit Built(const Field& given) : field(given) {}
        Field field;
        QLineEdit* edit = nullptr;
        QLabel* mark = nullptr;
    };
    void onPincodeChanged();

    std::vector<Built> m_fields;
    std::vector<std::pair<QString, QVBoxLayout*>> m_cards;
    PincodeLookup m_lookup;
    LoadingPane* m_stack = nullptr;
    QVBoxLayout* m_column = nullptr;
    bool m_narrow = false;
    bool m_lookingUp = false;
};

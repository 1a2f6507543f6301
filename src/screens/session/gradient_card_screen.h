#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "widgets/theme_roles.h"

class AppRouter;
class FormBlock;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TerminologyService;

// A sign-in screen's frame: a white card centred on the brand gradient, scrolling when the window
// is too short. The card is `wideWidth` pixels wide from a window of `wideFrom` pixels on, else the
// given share of the window's width.
class GradientCardScreen : public QWidget {
    Q_OBJECT
public:
    static int cardWidthFor(int windowWidth, int wideFrom, int wideWidth, double narrowShare);

    QFrame* card() const { return m_card; }

protected:
    GradientCardScreen(int wideFrom, int wideWidth, double narrowShare, QWidget* parent = nullptr);

    QVBoxLayout* cardLayout() const { return m_cardLayout; }
    // The window's width changed (and once when the screen is first shown).
    virtual void windowWidthChanged(int width);
    // Whether the screen still stands in its router's stack (or, without a router, is shown).
    bool stillShown() const;
    AppRouter* router() const;

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyWidth();

    int m_wideFrom;
    int m_wideWidth;
    double m_narrowShare;
    QFrame* m_card;
    QVBoxLayout* m_cardLayout;
};

// The pieces the sign-in forms are built of.
namespace sign_in_form {
QLabel* text(const QString& text, QWidget* parent);
QLabel* text(const QString& text, Role role, QWidget* parent);
QLabel* title(const QString& text, QWidget* parent);
QLabel* muted(const QString& text, QWidget* parent);
QLineEdit* field(const QString& objectName, const QString& leadingGlyph, QWidget* parent);
// The block the form's fields are added to, each captioned over its input with its error line.
FormBlock* fieldBlock(const QString& objectName, QWidget* parent);
QPushButton* linkButton(const QString& text, QWidget* parent);
// An eye button at the end of a password field that shows or hides its text; the field starts
// hidden. Gives the button.
QAction* addPasswordToggle(QLineEdit* field);
// Gives `button` the look of a full-width main button.
void makeMainButton(QPushButton* button);
// The sign-in screens' backdrop over all of `screen`: the primary blue sweeping into the secondary.
void paintBackdrop(QWidget* screen);
// Reads the shop's wording off the GUI thread (with nobody signed in it settles on the universal
// one), then runs `then`; a failed read is logged under `screen`'s name and `then` still runs.
void updateDomain(QWidget* screen, TerminologyService* terms, std::function<void()> then);
} // namespace sign_in_form

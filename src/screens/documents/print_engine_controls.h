#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <vector>

class QHBoxLayout;
class QLabel;
class QVariantAnimation;

// The building blocks of the print engine screen. Each one that can be used is a push button, so Tab
// reaches it and Space or Enter uses it; its look follows `setSelected`.
namespace print_engine {

// How long a section takes to grow or shrink, and a drawing to cross-fade.
constexpr int kAnimationMs = 280;

// A button shown as chosen or not: a change of choice draws it again. Its look is a layout of
// labels, so its size is the layout's, and Enter uses it as Space does.
class SelectableButton : public QPushButton {
    Q_OBJECT
public:
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    explicit SelectableButton(QWidget* parent);
    virtual void restyle() = 0;

    bool m_selected = false;
};

// A full-width tile with an icon in a circle, a bold title, a grey subtitle and a round marker at the
// right; tinted with its accent and checked when selected.
class OptionTile : public SelectableButton {
    Q_OBJECT
public:
    OptionTile(const QString& glyph, const QString& title, const QString& subtitle, QColor accent,
               QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    // A small green pill after the title ("DEFAULT"); empty hides it.
    void setBadge(const QString& badge);
    QString badge() const;

private:
    void restyle() override;

    QColor m_accent;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_badge;
    QLabel* m_marker;
};

// A card of the printer-type grid: its icon at the top left, a check badge at the top right that
// shows only when selected, the title and two lines of description at the bottom.
class PrinterTypeCard : public SelectableButton {
    Q_OBJECT
public:
    PrinterTypeCard(const QString& glyph, const QString& title, const QString& description, QColor accent,
                    QWidget* parent = nullptr);

    QString title() const;

private:
    void restyle() override;

    QColor m_accent;
    QLabel* m_icon;
    QLabel* m_check;
    QLabel* m_title;
    QLabel* m_description;
};

// A choice chip: a heavy label over a small sub-label; filled dark blue when chosen.
class ChoiceChip : public SelectableButton {
    Q_OBJECT
public:
    ChoiceChip(const QString& label, const QString& subLabel, QWidget* parent = nullptr);

    QString label() const;

private:
    void restyle() override;

    QLabel* m_label;
    QLabel* m_subLabel;
};

// A switch that is on or off; green when on.
class Switch : public QPushButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A row of an icon, a bold title with a grey line under it, and a switch at the right.
class ToggleRow : public QWidget {
    Q_OBJECT
public:
    ToggleRow(const QString& glyph, const QString& title, const QString& subText, QWidget* parent = nullptr);

    QString title() const;
    void setOn(bool on);

Q_SIGNALS:
    void changed(bool on);

private:
    QLabel* m_title;
    Switch* m_switch;
};

// A section of the page that is shown or not as a whole: it grows into view or shrinks away over
// kAnimationMs with an ease-out cubic curve and takes no space once hidden.
class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    explicit CollapsibleSection(QWidget* content, QWidget* parent = nullptr);

    // Starts growing or shrinking towards `shown`; `animate` false jumps to the end.
    void setShown(bool shown, bool animate = true);
    bool isShownTarget() const { return m_shown; }
    bool isAnimating() const;

private:
    QWidget* m_content;
    bool m_shown = true;
    QVariantAnimation* m_animation;
};

// The printer-type grid: cards of one width-to-height ratio in a number of columns, 12 pixels
// apart, the grid as tall as its rows.
class CardGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 12;
    explicit CardGrid(QWidget* parent = nullptr);

    void addCard(QWidget* card);
    void setColumns(int columns, double ratio);
    int columns() const { return m_columns; }

    // The height the rows take at this width.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    std::vector<QWidget*> m_cards;
    int m_columns = 4;
    double m_ratio = 0.95;
};

// A white card with rounded corners holding a section's controls.
QWidget* sectionCard(QWidget* content);
// The label over a section, written in capitals by its caller ("PAGE MARGINS (mm)").
QLabel* sectionLabel(const QString& text);
// The small heading inside a card ("Print Quality").
QLabel* subLabel(const QString& text);

// Lays a settings row on `host`: its square glyph, then its title over the small grey line under
// it, `spacing` apart (-1: the style's); the row, for what stands at its right.
QHBoxLayout* settingsRow(QWidget* host, const QString& glyph, QLabel* title, QLabel* note, int spacing = 1);

} // namespace print_engine

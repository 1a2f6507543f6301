#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "support/log_capture.h"
#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// A host carrying the application's sheet, so its children are styled as in the application
// without touching the test program's own application object.
class ThemeRolesTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->setStyleSheet(AppTheme::lightTheme().styleSheet);
    }

    // A widget of the kind `role` styles, with no text over the pixels the test reads.
    QWidget* widgetFor(Role role) {
        const QString kind = theme::roleKind(role);
        QWidget* w = nullptr;
        if (kind == u"QPushButton" || kind == u"QAbstractButton")
            w = new QPushButton(host.get());
        else if (kind == u"QLabel")
            w = new QLabel(host.get());
        else if (kind == u"QFrame")
            w = new QFrame(host.get());
        else if (kind == u"QProgressBar")
            w = new QProgressBar(host.get());
        else if (kind == u"QToolButton")
            w = new QToolButton(host.get());
        else if (kind == u"QComboBox")
            w = new QComboBox(host.get());
        else if (kind == u"QLineEdit")
            w = new QLineEdit(host.get());
        else if (kind == u"QWidget")
            w = new QWidget(host.get());
        EXPECT_TRUE(w) << "no widget of the kind " << kind.toStdString();
        if (!w) w = new QWidget(host.get());
        // Room for the largest corner a role rounds.
        w->setFixedSize(120, 100);
        return w;
    }

    static bool near(const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 16 && std::abs(a.green() - b.green()) <= 16 &&
               std::abs(a.blue() - b.blue()) <= 16;
    }

    // The widget drawn as over its parent, on a colour no role uses, so what it leaves unpainted
    // (a rounded corner, no fill at all) shows as that colour.
    static QImage drawn(QWidget* w) {
        QImage image(w->size(), QImage::Format_ARGB32);
        image.fill(kUnpainted);
        w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // The widget's fill just inside its left edge, clear of a border and of a sweep's far end.
    static QColor fillOf(QWidget* w) { return drawn(w).pixelColor(4, w->height() / 2); }
    static QColor cornerOf(QWidget* w) { return drawn(w).pixelColor(0, 0); }

    static inline const QColor kUnpainted{0xFF, 0x00, 0xFF};

    std::unique_ptr<QWidget> host;
};

TEST_F(ThemeRolesTest, EveryRoleStylesItsWidgetAsTheThemeSays) {
    for (Role role : theme::allRoles()) {
        const QString name = theme::roleName(role);
        SCOPED_TRACE(name.toStdString());
        QWidget* plain = widgetFor(role);
        QWidget* styled = widgetFor(role);
        theme::setRole(styled, role);
        plain->ensurePolished();
        styled->ensurePolished();
        EXPECT_EQ(styled->property("role").toString(), name);
        const RoleLook& look = theme::roleLook(role);
        int differences = 0;
        if (look.pixelSize > 0) {
            EXPECT_EQ(styled->font().pixelSize(), look.pixelSize);
            differences += styled->font().pixelSize() != plain->font().pixelSize();
        }
        if (look.weight > 0) {
            EXPECT_EQ(styled->font().weight(), QFont::Weight(look.weight));
            differences += styled->font().weight() != plain->font().weight();
        }
        if (look.colour.isValid()) {
            const QColor shown = styled->palette().color(styled->foregroundRole());
            EXPECT_EQ(shown, look.colour);
            differences += shown != plain->palette().color(plain->foregroundRole());
        }
        if (look.background.isValid()) {
            const QColor fill = fillOf(styled);
            // A veil's colour depends on what lies under it; an opaque fill is the role's own.
            if (look.background.alpha() == 255) {
                EXPECT_TRUE(near(fill, look.background))
                    << fill.name().toStdString() << " for " << look.background.name().toStdString();
            }
            differences += fill != fillOf(plain);
        }
        if (look.borderWidth > 0) {
            const QColor edge = drawn(styled).pixelColor(0, styled->height() / 2);
            if (look.border.alpha() == 255) {
                EXPECT_TRUE(near(edge, look.border))
                    << edge.name().toStdString() << " for " << look.border.name().toStdString();
            }
            differences += edge != drawn(plain).pixelColor(0, plain->height() / 2);
        }
        if (look.radius > 0 && look.background.isValid()) {
            // A rounded corner leaves the corner pixel unpainted, unlike the fill inside it.
            EXPECT_EQ(cornerOf(styled), kUnpainted);
            ++differences;
        }
        EXPECT_GT(differences, 0) << "the role changes nothing a user sees";
    }
}

TEST_F(ThemeRolesTest, AToneRecoloursWhatTheRoleLetsItAndThePainterSeesTheSame) {
    struct Case {
        Role role;
        QColor tone;
        bool text;
        bool fill;
    };
    const std::vector<Case> cases{
        {Role::badge, tone::success, true, false},      // tinted fill: not the tone itself
        {Role::solidBadge, tone::warning, false, true}, // white text on the tone
        {Role::strong, tone::danger, true, false},
        {Role::pillAction, tone::teal, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(theme::roleName(c.role).toStdString());
        ASSERT_TRUE(theme::isToned(c.role));
        QWidget* w = widgetFor(c.role);
        theme::setRole(w, c.role, c.tone);
        w->ensurePolished();
        const RoleLook look = theme::roleLook(c.role, c.tone);
        const QColor text = w->palette().color(w->foregroundRole());
        EXPECT_EQ(text == c.tone, c.text);
        EXPECT_EQ(look.colour == c.tone, c.text);
        if (c.fill) {
            EXPECT_EQ(look.background, c.tone);
            EXPECT_TRUE(near(fillOf(w), c.tone)) << fillOf(w).name().toStdString();
        }
        // Back to the role's own look when the tone goes.
        theme::setRole(w, c.role);
        EXPECT_FALSE(w->property("roleTone").isValid());
        EXPECT_TRUE(w->styleSheet().isEmpty());
    }
}

TEST_F(ThemeRolesTest, ACheckedFilterChipFillsWithItsTone) {
    auto* chip = qobject_cast<QPushButton*>(widgetFor(Role::filterChip));
    chip->setCheckable(true);
    theme::setRole(chip, Role::filterChip, tone::purple);
    chip->ensurePolished();
    EXPECT_EQ(chip->palette().color(QPalette::ButtonText), tone::purple);
    EXPECT_TRUE(near(fillOf(chip), tone::surface));
    chip->setChecked(true);
    EXPECT_TRUE(near(fillOf(chip), tone::purple)) << fillOf(chip).name().toStdString();
}

TEST_F(ThemeRolesTest, AButtonFilledInAToneGreysOutWhenDisabled) {
    for (Role role : {Role::primaryAction, Role::pillAction}) {
        SCOPED_TRACE(theme::roleName(role).toStdString());
        for (const bool toned : {false, true}) {
            QWidget* button = widgetFor(role);
            if (toned)
                theme::setRole(button, role, tone::teal);
            else
                theme::setRole(button, role);
            button->ensurePolished();
            EXPECT_TRUE(near(fillOf(button), toned ? tone::teal : tone::primary)) << toned;
            button->setEnabled(false);
            EXPECT_TRUE(near(fillOf(button), tone::inkFaint)) << toned << " " << fillOf(button).name().toStdString();
        }
    }
}

TEST_F(ThemeRolesTest, ARoleChangedOnAShownWidgetShowsAtOnce) {
    auto* label = new QLabel(QStringLiteral("x"), host.get());
    theme::setRole(label, Role::caption);
    host->show();
    ASSERT_EQ(label->font().pixelSize(), typescale::caption);
    theme::setRole(label, Role::headline);
    EXPECT_EQ(label->font().pixelSize(), typescale::headline);
}

// The parts of a look a tone moves other than text and fill: a sweep starts at a deeper shade of the
// tone, a marked row's left edge and a chosen tile's fill are the tone, a ring is the tone seen
// through; a widget in another tone of the same role shows that one.
TEST_F(ThemeRolesTest, ASweepAnEdgeAndARingFollowTheirTone) {
    for (const QColor& colour : {tone::purple, tone::teal}) {
        SCOPED_TRACE(colour.name().toStdString());
        QWidget* sweep = widgetFor(Role::toneSweep);
        theme::setRole(sweep, Role::toneSweep, colour);
        const QColor start = theme::roleLook(Role::toneSweep, colour).background;
        EXPECT_EQ(start, colour.darker(140));
        EXPECT_TRUE(near(fillOf(sweep), start)) << fillOf(sweep).name().toStdString();
        const QImage swept = drawn(sweep);
        EXPECT_TRUE(near(swept.pixelColor(swept.width() - 5, swept.height() / 2), colour)) << "the far end is the tone";

        QWidget* row = widgetFor(Role::markedRow);
        theme::setRole(row, Role::markedRow, colour);
        EXPECT_TRUE(near(drawn(row).pixelColor(1, row->height() / 2), colour));
        EXPECT_TRUE(near(fillOf(row), tone::surface));

        QWidget* tile = widgetFor(Role::washTileSelected);
        theme::setRole(tile, Role::washTileSelected, colour);
        EXPECT_TRUE(near(fillOf(tile), colour)) << fillOf(tile).name().toStdString();

        const RoleLook ring = theme::roleLook(Role::toneCard, colour);
        EXPECT_EQ(ring.border.rgb(), colour.rgb());
        EXPECT_LT(ring.border.alpha(), 128);
        EXPECT_EQ(ring.background, tone::surface) << "a ring leaves the card white";
    }
}

TEST(ThemeRoleNames, AnUnknownNameOrAToneNoRoleTakesIsLoggedAsAProgrammingError) {
    for (Role role : theme::allRoles()) EXPECT_EQ(theme::roleNamed(theme::roleName(role)), role);
    {
        LogCapture log;
        EXPECT_FALSE(theme::roleNamed(u"noSuchRole").has_value());
        EXPECT_TRUE(log.contains(QStringLiteral("noSuchRole")));
    }
    struct Case {
        Role role;
        QColor colour;
    };
    const std::vector<Case> refused{
        {Role::errorText, tone::warning},       // a role without a tone
        {Role::badge, QColor(0x12, 0x34, 0x56)}, // a colour that is no tone
    };
    for (const Case& c : refused) {
        LogCapture log;
        QLabel label;
        theme::setRole(&label, c.role, c.colour);
        EXPECT_TRUE(log.contains(QStringLiteral("cannot take the tone"))) << theme::roleName(c.role).toStdString();
        EXPECT_EQ(label.property("role").toString(), theme::roleName(c.role));
        EXPECT_TRUE(label.styleSheet().isEmpty());
    }
}

} // namespace

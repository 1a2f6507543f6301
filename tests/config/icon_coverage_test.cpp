// Every character a screen shows must have a glyph in the fonts the application draws with (its
// own or one Qt falls back to); a missing one is drawn as an empty box. The test opens every screen
// the router builds, and each page of the home screen, collects the texts of its labels, buttons,
// fields and lists, and lays each character out in its widget's font: a glyph index of 0 is the
// empty box. A wrapped label given less height than its lines need is cut; the walk is made at the
// widest layouts and at the smallest window, where lines wrap the most. With QUARNO_SCREENSHOTS set
// it also grabs each screen into "screenshots" beside the test program, for a person to look at.
#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "screens/home/home_screen.h"
#include "services/session/app_version_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "providers/home_services.h"
#include "providers/inventory_services.h"
#include "services/taxonomy/taxonomy_service.h"
#include "support/app_context_fixture.h"
#include "support/home_fakes.h"
#include "app/halvane_app.h"

namespace {

// The routes a signed-out terminal shows.
const QStringList kSignedOutRoutes{"/login",           "/register",      "/verify-email", "/verify-existing-email",
                                   "/forgot-password", "/reset-password"};
// Screens of the camera: they open a camera device, which a test machine has none of.
const QStringList kCameraRoutes{"/scan-barcode", "/barcode-scanner"};

QString plain(const QString& text) {
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The texts a widget draws, each with the font it is drawn in.
QStringList textsOf(QWidget* w) {
    QStringList texts;
    if (auto* label = qobject_cast<QLabel*>(w)) texts << plain(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    if (auto* field = qobject_cast<QLineEdit*>(w)) texts << field->text() << field->placeholderText();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    if (auto* tabs = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    // A painted list draws what its model gives by role: the display text and the delegate's own roles.
    if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            for (int role = Qt::UserRole; role < Qt::UserRole + 256; ++role) {
                const QVariant value = index.data(role);
                if (value.typeId() == QMetaType::QString) texts << value.toString();
                if (value.typeId() == QMetaType::QStringList) texts << value.toStringList();
            }
            texts << index.data(Qt::DisplayRole).toString();
        }
    }
    return texts;
}

// Code points that draw nothing of their own (joiners, variation selectors, combining marks).
bool drawsNothing(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control: return true;
    default: return false;
    }
}

bool hasGlyph(char32_t c, const QFont& font) {
    const QString text = QString::fromUcs4(&c, 1);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty()) return false;
    for (const QGlyphRun& run : runs)
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0) return false;
    return true;
}

// A shown, wrapping label whose lines need more height than it was given (one deliberately held to
// a few lines sets a maximum height and is left alone).
bool cutShort(const QLabel* label) {
    if (!label->wordWrap() || !label->isVisible() || label->text().isEmpty()) return false;
    if (label->maximumHeight() < QWIDGETSIZE_MAX) return false;
    return label->height() + 2 < label->heightForWidth(label->width());
}

class IconCoverage : public ::testing::TestWithParam<QSize> {
protected:
    void SetUp() override {
        ctx = std::make_unique<TestAppContext>();
        (*ctx)->appVersion().init();
        // The home screen's start-up talks to no cloud here.
        (*ctx)->home().setSync(&sync);
        (*ctx)->home().setChat(&chat);
        (*ctx)->home().setTaxonomyCheck(&taxonomy);
        (*ctx)->home().setAdminStartupJobs(&adminJobs);
        window = std::make_unique<HalvaneApp>();
        window->run(**ctx);
        window->resize(GetParam());
        window->showAndFocus();
        if (!qEnvironmentVariableIsEmpty("QUARNO_SCREENSHOTS")) {
            shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
            QDir().mkpath(shots);
        }
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
        ctx.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    AppRouter& router() { return *window->router(); }

    // Opens `path` and checks the screen on top.
    void visit(const QString& path) {
        router().go(path);
        EXPECT_TRUE(processEventsUntil([&] { return router().location() == path; })) << qPrintable(path);
        settle();
        check(path, router().currentScreen());
    }
    // Opens `path` over the home screen, checks it and closes it again (the home screen is built once).
    void visitOverHome(const QString& path) {
        router().push(path);
        EXPECT_TRUE(processEventsUntil([&] { return router().location() == path; })) << qPrintable(path);
        settle();
        check(path, router().currentScreen());
        if (router().canPop()) router().maybePop();
    }

    // Lets the screen's background loads land, so the texts they bring are checked as well.
    void settle() {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    void check(const QString& where, QWidget* screen) {
        ASSERT_NE(screen, nullptr) << qPrintable(where);
        ++checkedScreens;
        QList<QWidget*> widgets = screen->findChildren<QWidget*>();
        widgets.prepend(screen);
        for (QWidget* w : widgets) {
            w->ensurePolished();
            if (auto* label = qobject_cast<QLabel*>(w); label && cutShort(label))
                cut[where + u' ' + label->objectName() + QStringLiteral(" \"") + label->text().left(40) + u'"'] =
                    QStringLiteral("%1x%2, needs %3 high")
                        .arg(label->width())
                        .arg(label->height())
                        .arg(label->heightForWidth(label->width()));
            for (const QString& text : textsOf(w))
                for (char32_t c : text.toUcs4()) {
                    if (c < 0x80 || drawsNothing(c)) continue;
                    ++checkedCharacters;
                    if (!hasGlyph(c, w->font()))
                        missing[QStringLiteral("U+%1 %2")
                                    .arg(quint32(c), 4, 16, QLatin1Char('0'))
                                    .toUpper()
                                    .arg(QString::fromUcs4(&c, 1))]
                            << where + u' ' + QString::fromLatin1(w->metaObject()->className());
                }
        }
        if (!shots.isEmpty()) {
            QString name = where;
            name.replace(u'/', u'_');
            window->grab().save(shots + u'/' + (name.isEmpty() ? QStringLiteral("_") : name) +
                                QStringLiteral("@%1.png").arg(window->width()));
        }
    }

    CallLog log;
    RecordingHomeSync sync{log};
    RecordingChat chat{log};
    RecordingTaxonomy taxonomy{log};
    RecordingAdminJobs adminJobs{log};
    std::unique_ptr<TestAppContext> ctx;
    std::unique_ptr<HalvaneApp> window;
    QString shots;
    QMap<QString, QStringList> missing;
    QMap<QString, QString> cut;
    int checkedScreens = 0;
    int checkedCharacters = 0;
};

TEST_P(IconCoverage, EveryCharacterEveryScreenShowsHasAGlyphAndEveryWrappedLineItsHeight) {
    for (const QString& path : kSignedOutRoutes) visit(path);

    (*ctx)->auth().setCurrentUser(testUser());
    onWorker([&] { (*ctx)->database().initialize(QStringLiteral("V1")); });
    // The product form waits for the shop's taxonomy, which the stand-in start-up check above never
    // brings: an empty shop's taxonomy is ready as it is.
    (*ctx)->inventory().taxonomy().markSelectedReady();
    ASSERT_TRUE(processEventsUntil([&] { return router().location() == QStringLiteral("/"); }));
    // The home screen the sign-in opened loaded before the database was open: a fresh one follows.
    router().go(QStringLiteral("/dashboard"));
    QStringList signedIn = router().routePaths();
    // The home screen first: the other screens open over it.
    signedIn.removeAll(QStringLiteral("/"));
    signedIn.prepend(QStringLiteral("/"));
    // The forced update cannot be left, so it comes last.
    signedIn.removeAll(QStringLiteral("/force-update"));
    signedIn << QStringLiteral("/force-update");
    for (const QString& path : signedIn) {
        if (kSignedOutRoutes.contains(path) || kCameraRoutes.contains(path)) continue;
        if (path == QStringLiteral("/")) {
            visit(path);
            auto* home = qobject_cast<HomeScreen*>(router().currentScreen());
            ASSERT_NE(home, nullptr);
            for (int page = 0; page < HomeScreen::kPageCount; ++page) {
                home->navigateTo(page);
                settle();
                check(QStringLiteral("/ page %1 %2").arg(page).arg(home->titleOf(page)), home);
            }
            continue;
        }
        visitOverHome(path);
    }

    EXPECT_GT(checkedScreens, 60);
    EXPECT_GT(checkedCharacters, 100) << "the walk found the screens' symbols";
    QStringList report;
    for (auto it = missing.cbegin(); it != missing.cend(); ++it) {
        QStringList places = it.value();
        places.removeDuplicates();
        report << it.key() + QStringLiteral(": ") + places.mid(0, 4).join(QStringLiteral(", "));
    }
    EXPECT_TRUE(report.isEmpty()) << "drawn as an empty box:\n" << qPrintable(report.join(u'\n'));
    QStringList cuts;
    for (auto it = cut.cbegin(); it != cut.cend(); ++it) cuts << it.key() + QStringLiteral(": ") + it.value();
    EXPECT_TRUE(cuts.isEmpty()) << "cut:\n" << qPrintable(cuts.join(u'\n'));
}

// The widest layouts, and the smallest window the application allows, where lines wrap the most.
INSTANTIATE_TEST_SUITE_P(WindowSizes, IconCoverage, ::testing::Values(QSize(1440, 900), QSize(800, 600)),
                         [](const auto& info) { return QStringLiteral("W%1").arg(info.param.width()).toStdString(); });

} // namespace

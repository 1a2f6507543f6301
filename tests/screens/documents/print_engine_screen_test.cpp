// The print engine screen over a context of its own (preferences in a temporary folder) and a fake
// printing service: what it shows while loading, which sections each printer type brings, the
// printer choice, the margin fields, the copies stepper, Save, Test Print, the preview and the two
// widths, and the settings card that pushes it through the application's router.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <condition_variable>
#include <mutex>

#include "config/app_router.h"
#include "app/app_routes.h"
#include "providers/auth_notifier.h"
#include "screens/documents/paper_preview.h"
#include "screens/documents/print_engine_controls.h"
#include "screens/documents/print_engine_screen.h"
#include "screens/settings/settings_screen.h"
#include "services/documents/engine/laid_out_document.h"
#include "services/documents/print_settings_service.h"
#include "services/session/auth_service.h"
#include "support/named_child.h"
#include "support/app_context_fixture.h"
#include "widgets/busy_button.h"
#include "widgets/snack_bar.h"

namespace {

using print_engine::ChoiceChip;
using print_engine::OptionTile;
using print_engine::PrinterTypeCard;

// Taken from the service's constant, so the tests plant and read the same entry that the service
// uses.
const QString kStoreKey = QString::fromLatin1(PrintSettingsService::kStoreKey);

// Printers as the test sets them; a listing or a job that fails when told to; the jobs it was given.
// A listing or a job can be held back until released, to see the screen while it scans or prints.
class FakePrinting : public PrintingService {
public:
    // What one job was given. The width is that of the first page, in points, and the text holds
    // the first page's text runs, each ended by a line break. Another kind of document leaves the
    // text empty.
    struct Job {
        QString jobName;
        bool viaDialog = false;
        QString printerUrl;
        double pageWidth = 0;
        QString text;
    };

    // These three are set without the lock, so a test may change them only while no listing or job
    // runs, or while one is held. In the second case release passes the change on through the
    // mutex.
    std::vector<PrinterDescription> printers;
    std::optional<QString> failListing;
    std::optional<QString> failJob;

    std::vector<PrinterDescription> listPrinters() override {
        std::unique_lock lock(m_mutex);
        // A held listing sleeps here on its worker thread. What it returns or throws is decided
        // after the wait, so a test can still set the printers or the failure while it is held.
        m_released.wait(lock, [&] { return !m_holding; });
        if (failListing) throw AppException(*failListing);
        return printers;
    }
    void printDirect(const PrinterDescription& printer, const QString& jobName, const PrintableDocument& document,
                     int) override {
        record(jobName, false, printer.url, document);
    }
    // No dialog appears: the job is recorded with an empty printer address, and the answer is true
    // unless record throws.
    bool printWithDialog(const QString& jobName, const PrintableDocument& document, int) override {
        record(jobName, true, {}, document);
        return true;
    }

    void hold() {
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    // Jobs have a flag of their own, so a test can hold a print while listings go on, and the
    // other way round.
    void holdJobs() {
        std::lock_guard lock(m_mutex);
        m_holdingJobs = true;
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_holding = false;
            m_holdingJobs = false;
        }
        // Woken after the lock is let go, so that a worker can take the mutex at once. All are
        // woken because a listing and a job may be waiting on the same condition.
        m_released.notify_all();
    }
    // Returns a copy made under the lock, so the caller can read it while a worker adds another
    // job.
    std::vector<Job> jobs() {
        std::lock_guard lock(m_mutex);
        return m_jobs;
    }

private:
    // Both ways of printing end here. The order is wait, fail, record: a job that fails after
    // being held throws and is not added to the list.
    void record(const QString& jobName, bool viaDialog, const QString& url, const PrintableDocument& document) {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [&] { return !m_holdingJobs; });
        if (failJob) throw AppException(*failJob);
        Job job{jobName, viaDialog, url, document.pageSizePoints(0).width(), {}};
        // The printing interface is handed a general document, so the text can be read only when
        // the cast finds a laid-out one.
        if (const auto* laidOut = dynamic_cast<const doc::LaidOutDocument*>(&document))
            for (const doc::TextRun& run : laidOut->pages.at(0).texts()) job.text += run.text + u'\n';
        m_jobs.push_back(job);
    }

    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_holding = false;
    bool m_holdingJobs = false;
    std::vector<Job> m_jobs;
};

// The inner toJson makes the document and the outer one its bytes. The result can be planted in
// the store as if it had been saved earlier.
QString storedText(const PrintSettings& settings) { return QString::fromUtf8(settings.toJson().toJson()); }

class PrintEngineScreenTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Released first, because a worker held in the fake printer would not end and waitForDone
        // would then wait forever. The pool is drained while the context and the printer still
        // exist.
        printing.release();
        screen.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // A context whose store holds `stored` under the print settings key (nothing when none).
    void makeContext(const std::optional<QString>& stored = std::nullopt) {
        // This replaces any earlier context, so a screen opened over that one must be reset before
        // the call. The text is captured by value, so the callback does not depend on the argument
        // living on.
        ctx = std::make_unique<TestAppContext>(std::nullopt, [stored](Preferences& preferences) {
            if (stored) preferences.setString(kStoreKey, *stored);
        });
        (*ctx)->setPrintingService(&printing);
    }
    // The option tile or the chip of the page that reads `text`, or none.
    OptionTile* optionTile(const QString& text) const {
        for (OptionTile* tile : screen->findChildren<OptionTile*>())
            if (tile->title() == text) return tile;
        return nullptr;
    }
    // The card of the printer-type grid for `type`: the grid holds them in the order of the types.
    PrinterTypeCard* printerTypeCard(PrinterType type) const {
        // QList::value gives null for a position that does not exist, so a missing card shows up
        // as a null pointer rather than a read past the end.
        return screen->findChildren<PrinterTypeCard*>().value(int(type));
    }
    ChoiceChip* chip(const QString& text) const {
        for (ChoiceChip* chip : screen->findChildren<ChoiceChip*>())
            if (chip->label() == text) return chip;
        return nullptr;
    }
    // Makes a context with nothing stored when the test has made none. With wait it returns after
    // the settings and the printers have arrived and the animations have ended; without it no
    // events have been processed by this helper, so the loading state can be looked at.
    PrintEngineScreen* open(int width = 1000, bool wait = true) {
        if (!ctx) makeContext();
        screen = std::make_unique<PrintEngineScreen>(**ctx);
        screen->resize(width, 900);
        screen->show();
        if (wait) {
            EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading() && !screen->isLoadingPrinters(); }));
            settle();
        }
        return screen.get();
    }
    // Waits out the running animations, then turns the event loop once more for events posted by
    // their end.
    void settle() {
        EXPECT_TRUE(processEventsUntil([&] { return !screen->isAnimating(); }));
        QCoreApplication::processEvents();
    }
    // The finders give null when nothing matches, which is caught here instead of in each test.
    // The click also waits for animations to end, so a test that wants to see one running has to
    // click the widget directly.
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }
    // What the store holds now, decoded; empty when nothing is stored.
    QJsonObject stored() {
        const auto text = (*ctx)->preferences().getString(kStoreKey);
        // Text that is not valid JSON parses to a null document, whose object is empty, so damaged
        // text reads the same as nothing stored.
        return text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
    }
    void saveAndWait() {
        screen->save();
        ASSERT_TRUE(processEventsUntil([&] { return !screen->isSaving(); }));
    }
    SnackBar* snack() {
        SnackBar* bar = nullptr;
        // The condition also keeps the bar it last found. If the wait runs out, the caller gets
        // null when there was none, or a bar that is not visible.
        processEventsUntil([&] { return (bar = SnackBar::current(screen.get())) != nullptr && bar->isVisible(); });
        return bar;
    }
    std::vector<int> shownSections() {
        std::vector<int> shown;
        // isHidden is true only for a section that was itself hidden, so one that is merely
        // scrolled out of sight still counts as shown.
        for (int n = 1; n <= 11; ++n)
            if (!screen->section(n)->isHidden()) shown.push_back(n);
        return shown;
    }
    QLineEdit* marginField(PrintEngineScreen::MarginSide side) const {
        // The side is used as the index, so these names have to stay in the order of the enum's
        // values.
        static const char* const kNames[] = {"marginTop", "marginRight", "marginBottom", "marginLeft"};
        return namedChild<QLineEdit>(screen.get(), QString::fromLatin1(kNames[side]));
    }
    // Empties the field and then types by key presses, so that its input rules judge each
    // character as they would for a user. An empty text leaves the field cleared.
    void typeInto(PrintEngineScreen::MarginSide side, const QString& keys) {
        QLineEdit* field = marginField(side);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, keys);
    }

    // Declared first and so destroyed last, because the context is given its address.
    FakePrinting printing;
    std::unique_ptr<TestAppContext> ctx;
    std::unique_ptr<PrintEngineScreen> screen;
};

// --- loading ----------------------------------------------------------------------------------------

TEST_F(PrintEngineScreenTest, ShowsOnlyTheSpinnerUntilTheStoredSettingsArriveThenTheirMargins) {
    struct Case {
        std::optional<double> storedTop;
        QString shown;
    };
    // With nothing stored the default of 15 is shown without decimals; a stored 12.5 keeps its
    // half.
    for (const Case& c : {Case{std::nullopt, QStringLiteral("15")}, Case{12.5, QStringLiteral("12.5")}}) {
        SCOPED_TRACE(c.shown.toStdString());
        std::optional<QString> text;
        if (c.storedTop) {
            PrintSettings s;
            s.marginTop = *c.storedTop;
            text = storedText(s);
        }
        makeContext(text);
        open(1000, false);
        // No event has run yet, so the answer of the load cannot have been delivered.
        EXPECT_TRUE(screen->isLoading());
        EXPECT_TRUE(namedChild<QWidget>(screen.get(), QStringLiteral("loadingBusy"))->isVisible());
        EXPECT_FALSE(namedChild<QWidget>(screen.get(), QStringLiteral("editingPage"))->isVisible());
        ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        EXPECT_TRUE(namedChild<QWidget>(screen.get(), QStringLiteral("editingPage"))->isVisible());
        EXPECT_FALSE(namedChild<QWidget>(screen.get(), QStringLiteral("loadingBusy"))->isVisible());
        EXPECT_EQ(marginField(PrintEngineScreen::top)->text(), c.shown);
        EXPECT_EQ(marginField(PrintEngineScreen::left)->text(), QStringLiteral("15"));
        // A save without an edit stores what was loaded, not a rounded copy.
        saveAndWait();
        EXPECT_DOUBLE_EQ(stored().value(QStringLiteral("marginTop")).toDouble(), c.storedTop.value_or(15.0));
        // The screen must go before the next turn replaces the context it was opened over.
        screen.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST_F(PrintEngineScreenTest, AnUnreadableStoreShowsTheDefaultsAndSaysSoAndSaveReplacesIt) {
    // The text opens an object but cannot be parsed, which makes the entry damaged rather than
    // absent.
    makeContext(QStringLiteral("{not json"));
    open();
    EXPECT_EQ(screen->settings(), PrintSettings{});
    EXPECT_TRUE(namedChild<QWidget>(screen.get(), QStringLiteral("editingPage"))->isVisible());
    SnackBar* bar = snack();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::error);
    EXPECT_EQ(bar->text(), QStringLiteral("Stored print settings could not be read: The print settings are damaged: "
                                          "not a JSON object. Defaults are shown; Save replaces them."));
    saveAndWait();
    EXPECT_EQ(PrintSettings::fromJson(stored()), PrintSettings{});
}

// --- sections ---------------------------------------------------------------------------------------

TEST_F(PrintEngineScreenTest, EachPrinterTypeShowsItsSectionsAndHiddenOnesKeepTheirValues) {
    open();
    EXPECT_EQ(shownSections(), (std::vector<int>{1, 2, 5, 6, 7, 8, 9, 11}));
    // Four choices are moved off their defaults first, so that the end of the test can tell a kept
    // value from one that was reset.
    click(chip(QStringLiteral("Letter")));
    click(optionTile(QStringLiteral("Landscape")));
    click(chip(QStringLiteral("Grayscale")));
    typeInto(PrintEngineScreen::right, QStringLiteral("22"));

    struct Case {
        PrinterType type;
        std::vector<int> sections;
    };
    // Thermal hides 5 to 8 and brings 3 and 10. Dot matrix brings 4 and hides 8. Inkjet and laser
    // show the same sections. Laser comes last, so the checks after the loop see a page that has
    // been through all the others.
    for (const Case& c :
         {Case{PrinterType::Thermal, {1, 2, 3, 9, 10, 11}}, Case{PrinterType::DotMatrix, {1, 2, 4, 5, 6, 7, 9, 11}},
          Case{PrinterType::Inkjet, {1, 2, 5, 6, 7, 8, 9, 11}}, Case{PrinterType::Laser, {1, 2, 5, 6, 7, 8, 9, 11}}}) {
        SCOPED_TRACE(int(c.type));
        click(printerTypeCard(c.type));
        EXPECT_EQ(screen->settings().printerType, c.type);
        EXPECT_EQ(shownSections(), c.sections);
        EXPECT_TRUE(printerTypeCard(c.type)->isSelected());
    }
    // Back on laser after thermal and dot matrix: the page choices are as they were.
    EXPECT_EQ(screen->settings().paperSize, PaperSize::Letter);
    EXPECT_EQ(screen->settings().orientation, PageOrientation::Landscape);
    EXPECT_EQ(screen->settings().colorMode, ColorMode::Grayscale);
    EXPECT_DOUBLE_EQ(screen->settings().marginRight, 22.0);
    EXPECT_TRUE(chip(QStringLiteral("Letter"))->isSelected());
    EXPECT_TRUE(optionTile(QStringLiteral("Landscape"))->isSelected());
    // The field's text is checked beside the setting, since the two could drift apart while the
    // field was hidden.
    EXPECT_EQ(marginField(PrintEngineScreen::right)->text(), QStringLiteral("22"));
}

TEST_F(PrintEngineScreenTest, EveryControlIsUsedFromTheKeyboard) {
    printing.printers = {{QStringLiteral("ipp://a"), QStringLiteral("A"), false}};
    open();
    // Space on the thermal card, Enter on the 58 mm tile, Space on a switch, Enter on the stepper.
    auto* card = printerTypeCard(PrinterType::Thermal);
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Space);
    settle();
    EXPECT_EQ(screen->settings().printerType, PrinterType::Thermal);
    OptionTile* narrow = optionTile(QStringLiteral("58 mm Roll"));
    narrow->setFocus();
    // Return is the key of the main block, while the stepper below gets Enter, the one on the
    // keypad. Qt reports them as different keys, and both have to work.
    QTest::keyClick(narrow, Qt::Key_Return);
    EXPECT_EQ(screen->settings().thermalPaperWidth, ThermalPaperWidth::Mm58);
    QWidget* drawer = namedChild<QWidget>(screen->toggle(QStringLiteral("Open Cash Drawer")), QStringLiteral("switch"));
    drawer->setFocus();
    QTest::keyClick(drawer, Qt::Key_Space);
    EXPECT_TRUE(screen->settings().openCashDrawer);
    namedChild<QPushButton>(screen.get(), QStringLiteral("moreCopies"))->setFocus();
    QTest::keyClick(namedChild<QPushButton>(screen.get(), QStringLiteral("moreCopies")), Qt::Key_Enter);
    EXPECT_EQ(screen->settings().copies, 2);
    // Tab walks from the first card through the page to the two buttons.
    card->setFocus();
    QWidget* reached = card;
    bool save = false;
    bool test = false;
    // The focus chain is a ring without an end, so the walk stops after 2000 steps at the latest.
    // If a button is not in it, its flag stays false and the check below fails.
    for (int i = 0; i < 2000 && !(save && test); ++i) {
        reached = reached->nextInFocusChain();
        save = save || reached == namedChild<BusyButton>(screen.get(), QStringLiteral("saveSettings"));
        test = test || reached == namedChild<BusyButton>(screen.get(), QStringLiteral("testPrint"));
    }
    EXPECT_TRUE(save && test);
    // The listed printers, which arrive after the page is built, follow the dialog's tile.
    QWidget* next = optionTile(QStringLiteral("System print dialog"))->nextInFocusChain();
    while (next && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    // The chain also runs through widgets that Tab passes over; they were skipped above, so this
    // compares the next stop a user would reach.
    EXPECT_EQ(next, screen->printerTiles().at(0));
    screen->printerTiles()[0]->setFocus();
    QTest::keyClick(screen->printerTiles()[0], Qt::Key_Space);
    EXPECT_EQ(screen->settings().selectedPrinterUrl, QStringLiteral("ipp://a"));
    // Standing in the focus chain is not enough to be reached, so the button must also accept the
    // focus from Tab.
    EXPECT_EQ(namedChild<BusyButton>(screen.get(), QStringLiteral("saveSettings"))->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
}

// --- printers ---------------------------------------------------------------------------------------

TEST_F(PrintEngineScreenTest, WithoutPrintersTheDialogTileStaysAndTheStoredChoiceIsKept) {
    PrintSettings chosen;
    chosen.selectedPrinterUrl = QStringLiteral("ipp://counter/tm");
    chosen.selectedPrinterName = QStringLiteral("Counter");
    // A listing that finds nothing and one that throws must look the same to the user, so both go
    // through the same checks.
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        printing.failListing = failing ? std::optional<QString>(QStringLiteral("no cups")) : std::nullopt;
        makeContext(storedText(chosen));
        open();
        EXPECT_TRUE(screen->printerTiles().empty());
        EXPECT_TRUE(optionTile(QStringLiteral("System print dialog"))->isVisible());
        // A printer is still chosen although it cannot be shown. The dialog tile is selected only
        // when no printer is stored, so it must stay unselected here.
        EXPECT_FALSE(optionTile(QStringLiteral("System print dialog"))->isSelected());
        EXPECT_TRUE(namedChild<QLabel>(screen.get(), QStringLiteral("printerMessage"))->isVisible());
        EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("printerMessage"))->text(),
                  QStringLiteral("No printers found. Make sure a printer is connected and try refreshing."));
        saveAndWait();
        EXPECT_EQ(stored().value(QStringLiteral("selectedPrinterUrl")).toString(), QStringLiteral("ipp://counter/tm"));
        screen.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST_F(PrintEngineScreenTest, ScanningShowsItsTextAndRefreshListsAgain) {
    // Held before the screen opens, because the listing starts by itself and might otherwise be
    // over before it is looked at.
    printing.hold();
    open(1000, false);
    // Only the listing is held, so the settings can finish loading while the scan still waits.
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
    EXPECT_TRUE(screen->isLoadingPrinters());
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("printerMessage"))->text(), QStringLiteral("Scanning for printers…"));
    EXPECT_FALSE(namedChild<QPushButton>(screen.get(), QStringLiteral("refreshPrinters"))->isVisible());
    // The listing copies the printers only after its release, so the scan already under way finds
    // this one.
    printing.printers = {{QStringLiteral("ipp://a"), QStringLiteral("A"), false}};
    printing.release();
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoadingPrinters(); }));
    ASSERT_EQ(screen->printerTiles().size(), 1u);
    EXPECT_FALSE(namedChild<QLabel>(screen.get(), QStringLiteral("printerMessage"))->isVisible());
    printing.printers.push_back({QStringLiteral("ipp://b"), QStringLiteral("B"), false});
    click(namedChild<QPushButton>(screen.get(), QStringLiteral("refreshPrinters")));
    // The click waits for animations but not for the new listing, which is waited for here.
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoadingPrinters(); }));
    EXPECT_EQ(screen->printerTiles().size(), 2u);
}

TEST_F(PrintEngineScreenTest, PrinterTilesNameAndChooseTheListedPrinters) {
    // Six characters of scheme and 44 of filler make 50. An address of 50 is shown whole; the one
    // of 51 is cut to its first 50 with an ellipsis after them.
    const QString url50 = QStringLiteral("ipp://") + QString(44, u'x');
    const QString url51 = url50 + u'y';
    printing.printers = {{QStringLiteral("ipp://main"), QStringLiteral("Main Laser"), true},
                         {url50, QStringLiteral("Fifty"), false},
                         {url51, QString(), false}};
    PrintSettings gone;
    gone.selectedPrinterUrl = QStringLiteral("ipp://gone");
    gone.selectedPrinterName = QStringLiteral("Gone");
    makeContext(storedText(gone));
    open();
    const auto& tiles = screen->printerTiles();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_FALSE(namedChild<QLabel>(screen.get(), QStringLiteral("printerMessage"))->isVisible());
    struct Shown {
        QString title, subtitle, badge;
    };
    const Shown expected[] = {
        {QStringLiteral("Main Laser"), QStringLiteral("System default"), QStringLiteral("DEFAULT")},
        {QStringLiteral("Fifty"), url50, QString()},
        {QStringLiteral("Unnamed Printer"), url50 + QStringLiteral("…"), QString()}};
    for (size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i]->title(), expected[i].title);
        EXPECT_EQ(tiles[i]->subtitle(), expected[i].subtitle);
        EXPECT_EQ(tiles[i]->badge(), expected[i].badge);
        // The stored printer is not listed: nothing is selected, the dialog tile neither.
        EXPECT_FALSE(tiles[i]->isSelected());
    }
    EXPECT_FALSE(optionTile(QStringLiteral("System print dialog"))->isSelected());

    click(tiles[2]);
    EXPECT_EQ(screen->settings().selectedPrinterUrl, url51);
    // The title shown for a nameless printer is for display only; the setting keeps the empty
    // name.
    EXPECT_EQ(screen->settings().selectedPrinterName, QString());
    EXPECT_TRUE(screen->printerTiles()[2]->isSelected());
    saveAndWait();
    // Reading a missing or null entry as text gives an empty string too, so the kind of the value
    // is checked before its content.
    EXPECT_TRUE(stored().value(QStringLiteral("selectedPrinterName")).isString());
    EXPECT_EQ(stored().value(QStringLiteral("selectedPrinterName")).toString(), QString());

    click(optionTile(QStringLiteral("System print dialog")));
    // The system dialog is chosen by having no printer at all, so both the address and the name
    // are cleared, not just emptied.
    EXPECT_FALSE(screen->settings().selectedPrinterUrl);
    EXPECT_FALSE(screen->settings().selectedPrinterName);
    EXPECT_TRUE(optionTile(QStringLiteral("System print dialog"))->isSelected());
    EXPECT_FALSE(screen->printerTiles()[2]->isSelected());
}

TEST_F(PrintEngineScreenTest, AStoredPrinterThatIsNotListedIsSavedUnchanged) {
    // The one listed printer is also the default, so the screen has something it could fall back
    // on, and it must not.
    printing.printers = {{QStringLiteral("ipp://main"), QStringLiteral("Main"), true}};
    PrintSettings gone;
    gone.selectedPrinterUrl = QStringLiteral("ipp://gone");
    gone.selectedPrinterName = QStringLiteral("Gone");
    makeContext(storedText(gone));
    open();
    saveAndWait();
    EXPECT_EQ(stored().value(QStringLiteral("selectedPrinterUrl")).toString(), QStringLiteral("ipp://gone"));
    EXPECT_EQ(stored().value(QStringLiteral("selectedPrinterName")).toString(), QStringLiteral("Gone"));
}

// --- margins and copies -----------------------------------------------------------------------------

TEST_F(PrintEngineScreenTest, MarginFieldsKeepWhatThePatternTakesAndSetAClampedMargin) {
    open();
    struct Case {
        const char* typed;
        const char* shown;
        double margin;
    };
    // A third digit and a second decimal are refused, so 123 stays 12 and 5.55 stays 5.5. The 60
    // remains in the field while the margin is held at 50. An unfinished 7. already counts as 7,
    // and 0 is allowed.
    for (const Case& c : {Case{"123", "12", 12.0}, Case{"5.55", "5.5", 5.5}, Case{"60", "60", 50.0},
                          Case{"7.", "7.", 7.0}, Case{"0", "0", 0.0}}) {
        SCOPED_TRACE(c.typed);
        typeInto(PrintEngineScreen::top, QString::fromLatin1(c.typed));
        EXPECT_EQ(marginField(PrintEngineScreen::top)->text(), QString::fromLatin1(c.shown));
        EXPECT_DOUBLE_EQ(screen->settings().marginTop, c.margin);
    }
    // A pasted text that starts with a letter leaves nothing, and the margin its last value.
    QLineEdit* bottom = marginField(PrintEngineScreen::bottom);
    bottom->selectAll();
    // insert puts the text in at once, as pasting does, instead of key by key.
    bottom->insert(QStringLiteral("a1"));
    EXPECT_EQ(bottom->text(), QString());
    EXPECT_DOUBLE_EQ(screen->settings().marginBottom, 15.0);

    typeInto(PrintEngineScreen::left, QStringLiteral("60"));
    // The label names the left margin and then the top one: 60 typed on the left is held at 50,
    // and the last case above left the top at 0.
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("previewLabel"))->text(), QStringLiteral("A4 · Portrait · 50/0 mm margins"));
    typeInto(PrintEngineScreen::right, QStringLiteral("20"));
    typeInto(PrintEngineScreen::right, QString()); // cleared
    // Clearing the field does not mean 0; the margin keeps the 20 that was typed before.
    EXPECT_DOUBLE_EQ(screen->settings().marginRight, 20.0);
    saveAndWait();
    const QJsonObject s = stored();
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("marginTop")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("marginLeft")).toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("marginRight")).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("marginBottom")).toDouble(), 15.0);
    // Saving stored 50, but the field still shows the 60 that was typed.
    EXPECT_EQ(marginField(PrintEngineScreen::left)->text(), QStringLiteral("60"));
}

TEST_F(PrintEngineScreenTest, CopiesStepBetweenOneAndFiveAndAStoredSevenOnlyGoesDown) {
    open();
    click(printerTypeCard(PrinterType::Thermal));
    // The count starts at 1, the lower limit, so only the upward button works.
    EXPECT_FALSE(namedChild<QPushButton>(screen.get(), QStringLiteral("fewerCopies"))->isEnabled());
    EXPECT_TRUE(namedChild<QPushButton>(screen.get(), QStringLiteral("moreCopies"))->isEnabled());
    // Four steps lead from 1 to 5, where the upward button must switch itself off.
    for (int i = 0; i < 4; ++i) click(namedChild<QPushButton>(screen.get(), QStringLiteral("moreCopies")));
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("copiesValue"))->text(), QStringLiteral("5"));
    EXPECT_FALSE(namedChild<QPushButton>(screen.get(), QStringLiteral("moreCopies"))->isEnabled());
    EXPECT_TRUE(namedChild<QPushButton>(screen.get(), QStringLiteral("fewerCopies"))->isEnabled());
    // The screen uses the context that makeContext is about to replace, so it goes first.
    screen.reset();

    PrintSettings seven;
    seven.printerType = PrinterType::Thermal;
    seven.copies = 7;
    makeContext(storedText(seven));
    open();
    // A stored count above the limit is shown as it is, not cut to 5. One step down gives 6, still
    // above what the stepper itself can reach.
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("copiesValue"))->text(), QStringLiteral("7"));
    EXPECT_FALSE(namedChild<QPushButton>(screen.get(), QStringLiteral("moreCopies"))->isEnabled());
    ASSERT_TRUE(namedChild<QPushButton>(screen.get(), QStringLiteral("fewerCopies"))->isEnabled());
    click(namedChild<QPushButton>(screen.get(), QStringLiteral("fewerCopies")));
    EXPECT_EQ(screen->settings().copies, 6);
}

// --- save and test print ----------------------------------------------------------------------------

TEST_F(PrintEngineScreenTest, SaveStoresTheTwentyTwoKeysAndSaysSoOnlyAfterTheStoreTookThem) {
    open();
    click(chip(QStringLiteral("Large")));
    click(namedChild<QPushButton>(screen->toggle(QStringLiteral("Bank Account Details")), QStringLiteral("switch")));
    saveAndWait();
    const QString text = *(*ctx)->preferences().getString(kStoreKey);
    const QStringList keys = QJsonDocument::fromJson(text.toUtf8()).object().keys();
    // Every setting is written, changed or not. A key added to the stored form has to be counted
    // here as well.
    EXPECT_EQ(keys.size(), 22);
    const PrintSettings back = PrintSettings::fromJsonText(text.toUtf8());
    EXPECT_EQ(back.fontSize, PrintFontSize::Large);
    EXPECT_TRUE(back.showBankDetails);
    EXPECT_EQ(back, screen->settings());
    SnackBar* bar = snack();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::success);
    EXPECT_EQ(bar->text(), QStringLiteral("Print settings saved successfully"));
    // snack takes any visible message, so this one is hidden lest it be read as the answer to the
    // next save.
    bar->hide();

    // The preferences file becomes a folder: nothing can be written over it.
    const QString file = (*ctx)->preferences().filePath();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    // Differs from the Large that was stored, so the load further down can tell whether the failed
    // save got through.
    click(chip(QStringLiteral("Small")));
    saveAndWait();
    bar = snack();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::error);
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Print settings were not saved: "))) << bar->text().toStdString();
    // Some reason must follow the fixed opening; its wording is left open.
    EXPECT_GT(bar->text().size(), QStringLiteral("Print settings were not saved: ").size());
    // Nothing was cached either: printing still uses what the store holds.
    EXPECT_EQ((*ctx)->printSettings().load().fontSize, PrintFontSize::Large);
    // The failed save has ended and the button is free for another try.
    EXPECT_TRUE(namedChild<BusyButton>(screen.get(), QStringLiteral("saveSettings"))->isEnabled());
}

TEST_F(PrintEngineScreenTest, TestPrintPrintsTheUnsavedSettingsAndReportsAFailure) {
    open();
    click(printerTypeCard(PrinterType::Thermal));
    click(optionTile(QStringLiteral("58 mm Roll")));
    // Held while the screen is looked at: the print itself can end within the click.
    printing.holdJobs();
    click(namedChild<BusyButton>(screen.get(), QStringLiteral("testPrint")));
    EXPECT_TRUE(screen->isTesting());
    EXPECT_FALSE(namedChild<BusyButton>(screen.get(), QStringLiteral("testPrint"))->isEnabled());
    printing.release();
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isTesting(); }));
    const auto jobs = printing.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].jobName, QStringLiteral("Quarno_Test_Print.pdf"));
    // No printer was chosen, so the job goes through the system dialog rather than straight to a
    // printer.
    EXPECT_TRUE(jobs[0].viaDialog);
    // The roll's 58 mm are 58 / 25.4 × 72 = 164.4 points, so the width shows that the choice on
    // the screen reached the job.
    EXPECT_NEAR(jobs[0].pageWidth, 164.4, 0.1);
    EXPECT_TRUE(jobs[0].text.contains(QStringLiteral("Width: 58mm · 32 chars/line"))) << jobs[0].text.toStdString();
    // The print took its settings from the screen, and nothing was stored on the way.
    EXPECT_FALSE((*ctx)->preferences().contains(kStoreKey));
    // A test print that succeeds says nothing; only a failure brings a message.
    EXPECT_EQ(SnackBar::current(screen.get()), nullptr);

    // Set once the first job is over, so it applies to the second only.
    printing.failJob = QStringLiteral("Printer \"Counter\" is not available.");
    click(namedChild<BusyButton>(screen.get(), QStringLiteral("testPrint")));
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isTesting(); }));
    SnackBar* bar = snack();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::error);
    EXPECT_EQ(bar->text(), QStringLiteral("Test print failed: Printer \"Counter\" is not available."));
    EXPECT_TRUE(namedChild<BusyButton>(screen.get(), QStringLiteral("testPrint"))->isEnabled());
    // The failure leaves the unsaved choice as it was.
    EXPECT_EQ(screen->settings().thermalPaperWidth, ThermalPaperWidth::Mm58);
}

// --- preview ----------------------------------------------------------------------------------------

TEST(PaperPreview, DescribesAndBadgesThePage) {
    struct Case {
        PrinterType type;
        ThermalPaperWidth roll;
        DotMatrixColumns columns;
        ColorMode colour;
        QString label;
        QStringList badges;
    };
    // Only inkjet and laser carry a badge for the colour; the other two are given a colour mode as
    // well and must leave it out. Dot matrix names its columns in the label but not among the
    // badges.
    const Case cases[] = {
        {PrinterType::Laser,
         ThermalPaperWidth::Mm80,
         DotMatrixColumns::Col80,
         ColorMode::FullColor,
         QStringLiteral("A4 · Portrait · 15/15 mm margins"),
         {QStringLiteral("Laser"), QStringLiteral("A4"), QStringLiteral("Portrait"), QStringLiteral("Full Color")}},
        {PrinterType::Thermal,
         ThermalPaperWidth::Mm80,
         DotMatrixColumns::Col80,
         ColorMode::FullColor,
         QStringLiteral("Thermal roll · 80mm wide · 48 chars/line"),
         {QStringLiteral("Thermal"), QStringLiteral("80mm Roll"), QStringLiteral("48 chars/line")}},
        {PrinterType::DotMatrix,
         ThermalPaperWidth::Mm80,
         DotMatrixColumns::Col132,
         ColorMode::FullColor,
         QStringLiteral("Dot matrix · 132 col continuous"),
         {QStringLiteral("Dot Matrix"), QStringLiteral("A4"), QStringLiteral("Portrait")}},
        {PrinterType::Inkjet,
         ThermalPaperWidth::Mm80,
         DotMatrixColumns::Col80,
         ColorMode::Monochrome,
         QStringLiteral("A4 · Portrait · 15/15 mm margins"),
         {QStringLiteral("Inkjet"), QStringLiteral("A4"), QStringLiteral("Portrait"), QStringLiteral("Black & White")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        PrintSettings s;
        s.printerType = c.type;
        s.thermalPaperWidth = c.roll;
        s.dotMatrixColumns = c.columns;
        s.colorMode = c.colour;
        EXPECT_EQ(PaperPreview::previewLabel(s), c.label);
        QStringList badges;
        // Only the wording of the badges is compared, in the order in which they are returned.
        for (const auto& badge : PaperPreview::badges(s)) badges << badge.text;
        EXPECT_EQ(badges, c.badges);
    }
    PrintSettings margins;
    margins.marginLeft = 12.5;
    margins.marginTop = 8.4;
    // The left margin comes first and both are rounded to whole millimetres: 12.5 goes up to 13
    // and 8.4 down to 8.
    EXPECT_EQ(PaperPreview::previewLabel(margins), QStringLiteral("A4 · Portrait · 13/8 mm margins"));
}

TEST(PaperPreview, SheetSizeFollowsTheCanvasAndARollIgnoresOrientationAndPaper) {
    PrintSettings a4;
    // Here the height decides: 207 is 0.9 of the 230 given, and A4 at that height is 207 × 210 /
    // 297 = 146.4 wide.
    const QSizeF portrait = PaperPreview::paperSize(a4, {600, 230});
    EXPECT_NEAR(portrait.width(), 146.4, 0.1);
    EXPECT_NEAR(portrait.height(), 207.0, 0.01);
    a4.orientation = PageOrientation::Landscape;
    // On the narrower canvas the width decides: 195 is 0.65 of 300, and the height follows as 195
    // × 210 / 297 = 137.9. At the full height of 207 the sheet would be 293 wide.
    const QSizeF landscape = PaperPreview::paperSize(a4, {300, 230});
    EXPECT_NEAR(landscape.width(), 195.0, 0.01);
    EXPECT_NEAR(landscape.height(), 137.9, 0.05);
    PrintSettings wide;
    wide.printerType = PrinterType::DotMatrix;
    wide.dotMatrixColumns = DotMatrixColumns::Col132;
    wide.orientation = PageOrientation::Landscape;
    const QSizeF turned = PaperPreview::paperSize(wide, {600, 230});
    // Only the proportion is checked, so it does not matter which side of the canvas limits the
    // sheet. Landscape leaves the 132 column paper taller than wide.
    EXPECT_NEAR(turned.width() / turned.height(), 297.0 / 360.0, 1e-9);

    PrintSettings roll;
    roll.printerType = PrinterType::Thermal;
    const QSizeF base = PaperPreview::paperSize(roll, {600, 230});
    // An 80 mm roll takes 0.34 of the 600 given, which is 204. Its height is the same 207 as that
    // of the upright sheet.
    EXPECT_NEAR(base.width(), 204.0, 1e-9);
    EXPECT_NEAR(base.height(), 207.0, 1e-9);
    roll.orientation = PageOrientation::Landscape;
    roll.paperSize = PaperSize::Legal;
    EXPECT_EQ(PaperPreview::paperSize(roll, {600, 230}), base);
    roll.thermalPaperWidth = ThermalPaperWidth::Mm58;
    // The narrow roll takes 0.26 of 600, which is 156. That is not the true proportion to the wide
    // roll: 204 × 58 / 80 would be 147.9.
    EXPECT_NEAR(PaperPreview::paperSize(roll, {600, 230}).width(), 156.0, 1e-9);
}

TEST_F(PrintEngineScreenTest, ThePreviewFollowsTheEditsAndCrossFadesOnlyForANewSheet) {
    open();
    click(printerTypeCard(PrinterType::Thermal));
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("previewLabel"))->text(), QStringLiteral("Thermal roll · 80mm wide · 48 chars/line"));
    EXPECT_EQ(screen->badgeTexts(),
              (QStringList{QStringLiteral("Thermal"), QStringLiteral("80mm Roll"), QStringLiteral("48 chars/line")}));
    // Clicked directly, because the click helper waits until the animations are over and the fade
    // would have ended before it was looked at.
    optionTile(QStringLiteral("58 mm Roll"))->click();
    EXPECT_TRUE(namedChild<PaperPreview>(screen.get(), QStringLiteral("paperPreview"))->isFading());
    settle();
    click(printerTypeCard(PrinterType::DotMatrix));
    optionTile(QStringLiteral("132 Column"))->click();
    // The new column count changes the label without starting a fade. The type card before it was
    // clicked through the helper, so no earlier fade is still running.
    EXPECT_FALSE(namedChild<PaperPreview>(screen.get(), QStringLiteral("paperPreview"))->isFading());
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("previewLabel"))->text(), QStringLiteral("Dot matrix · 132 col continuous"));
}

// --- widths and the way in --------------------------------------------------------------------------

TEST_F(PrintEngineScreenTest, BelowSevenHundredPixelsTheGridHasTwoColumnsAndTheButtonsStack) {
    struct Case {
        int width;
        int columns;
        bool stacked;
    };
    // 699 and 700 stand on the two sides of the limit, and 1280 shows that nothing changes again
    // further up.
    for (const Case& c : {Case{699, 2, true}, Case{700, 4, false}, Case{1280, 4, false}}) {
        SCOPED_TRACE(c.width);
        open(c.width);
        EXPECT_EQ(screen->gridColumns(), c.columns);
        EXPECT_EQ(screen->buttonsStacked(), c.stacked);
        const QRect save = namedChild<BusyButton>(screen.get(), QStringLiteral("saveSettings"))->geometry();
        const QRect test = namedChild<BusyButton>(screen.get(), QStringLiteral("testPrint"))->geometry();
        // Checks the reported flag against the real layout: the second button lies lower only when
        // the two are stacked.
        EXPECT_EQ(test.top() > save.top(), c.stacked);
        EXPECT_GE(save.height(), 52);
        screen.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST_F(PrintEngineScreenTest, OnAWideWindowTheCardsKeepTheirWidthInTheMiddleOfThePage) {
    for (int width : {1280, 1600, 2400}) {
        SCOPED_TRACE(width);
        open(width);
        // Starts as a null rectangle, which leaves the first card unchanged when the two are
        // united. Each card is mapped to the screen's coordinates, since its own position counts
        // from its parent.
        QRect cards;
        for (PrinterType type : {PrinterType::Thermal, PrinterType::DotMatrix, PrinterType::Inkjet, PrinterType::Laser})
            if (auto* card = printerTypeCard(type))
                cards |= QRect(card->mapTo(screen.get(), QPoint(0, 0)), card->size());
        ASSERT_FALSE(cards.isEmpty());
        EXPECT_LE(cards.width(), PrintEngineScreen::kContentWidth);
        // As far from the left edge as from the right one, give or take the scroll bar.
        const int left = cards.left();
        // The right edge of a QRect is its last pixel, left + width - 1, so the same 1 comes off
        // the screen's width for the two gaps to be comparable.
        const int right = screen->width() - 1 - cards.right();
        EXPECT_NEAR(left, right, 40);
        // A card stays about as wide at 2400 pixels as at 1280.
        EXPECT_LE(printerTypeCard(PrinterType::Thermal)->width(), PrintEngineScreen::kContentWidth / 4);
        screen.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST_F(PrintEngineScreenTest, ThePrintEngineCardOpensTheScreenOverSettingsAndBackCloses) {
    makeContext();
    (*ctx)->auth().setCurrentUser(testUser(QStringLiteral("V1"), QStringLiteral("cashier")));
    ASSERT_TRUE(processEventsUntil([&] { return (*ctx)->authState().isSignedIn(); }));
    // The router and the window live only in this test and are gone before TearDown. The window is
    // declared later, so it goes first and takes the router's view, its child, along.
    auto router = createAppRouter(**ctx);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(router->view());
    window.resize(1000, 800);
    window.show();
    router->go(QStringLiteral("/settings"));
    auto* settings = qobject_cast<SettingsScreen*>(router->currentScreen());
    ASSERT_NE(settings, nullptr);
    // Held before the card is clicked, so the listing that the new screen starts cannot end before
    // the screen is closed.
    printing.hold();
    QTest::mouseClick(settings->card(QStringLiteral("Print Engine")), Qt::LeftButton);
    auto* engine = qobject_cast<PrintEngineScreen*>(router->currentScreen());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(router->depth(), 3); // home, settings, print engine
    // It has no route of its own: it stands at the settings' location.
    EXPECT_EQ(router->location(), QStringLiteral("/settings"));
    ASSERT_TRUE(processEventsUntil([&] { return !engine->isLoading(); }));
    EXPECT_TRUE(engine->isLoadingPrinters());
    // Closed while the listing runs, without a question: its answer arrives for nobody.
    QTest::mouseClick(engine->findChild<QPushButton*>(QStringLiteral("back")), Qt::LeftButton);
    EXPECT_EQ(router->currentScreen(), settings);
    EXPECT_EQ(router->depth(), 2);
    // Released only now, with the screen already closed. The worker is let finish and the event
    // loop turned once, so that a late answer is delivered before the final checks.
    printing.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(router->currentScreen(), settings);
    // Opening the screen and going back stores nothing.
    EXPECT_FALSE((*ctx)->preferences().contains(kStoreKey));
}

} // namespace

// The device permissions screen: every status resolves as a desktop has it, cards open to their
// notes, and the privacy settings are opened or their place is named.

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "screens/session/permissions_screen.h"
#include "support/app_context_fixture.h"
#include "widgets/snack_bar.h"

namespace {

// One flag answers both canOpen() and open(). open() records the address before it returns, so
// even a refused attempt would show in `opened`. The test shares ownership with the screen and can
// read the list afterwards.
class RecordingOpener : public UrlOpener {
public:
    explicit RecordingOpener(bool opens) : m_opens(opens) {}
    bool canOpen(const QUrl&) override { return m_opens; }
    bool open(const QUrl& url) override {
        opened << url.toString();
        return m_opens;
    }
    QStringList opened;

private:
    bool m_opens;
};

// Gives an empty string both when the card has no chip and when the chip is hidden.
// isVisibleTo(card) looks only at the widgets between chip and card, so a hidden window above them
// does not matter. The card itself must not be null.
QString chipOf(QFrame* card) {
    auto* chip = card->findChild<QLabel*>(QStringLiteral("statusChip"));
    return chip && chip->isVisibleTo(card) ? chip->text() : QString();
}

struct PermissionsScreenTest : ::testing::Test {
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>(false);
    // Declared after the opener, so the screen is destroyed first.
    std::unique_ptr<PermissionsScreen> screen;
    // Builds the screen from whatever `opener` holds now. A test that wants another answer must
    // replace the opener before this call.
    void open() {
        screen = std::make_unique<PermissionsScreen>(opener);
        screen->resize(1000, 800);
        screen->show();
    }
};

TEST_F(PermissionsScreenTest, TheCloudIsTheSystemsAndTheRestIsNotRequired) {
    open();
    // Before the first check reaches them.
    EXPECT_EQ(chipOf(screen->card(QStringLiteral("Internet & Cloud"))), QStringLiteral("System Granted"));
    // Must run before the wait below, which lets the checks finish and move these entries out of
    // loading.
    for (const PermissionsScreen::Entry& e : screen->entries()) {
        if (e.title != QStringLiteral("Internet & Cloud")) {
            EXPECT_EQ(e.status, PermissionsScreen::Status::loading);
        }
    }
    // Both conditions must hold: no check running, and the fourth entry past loading. The index
    // relies on the order of entries().
    ASSERT_TRUE(processEventsUntil(
        [&] { return !screen->isChecking() && screen->entries()[3].status != PermissionsScreen::Status::loading; }));
    const QStringList titles{QStringLiteral("Local Network (LAN Sync)"), QStringLiteral("Camera"),
                             QStringLiteral("Storage & Files")};
    for (const QString& t : titles) EXPECT_EQ(chipOf(screen->card(t)), QStringLiteral("Not Required"));
    EXPECT_EQ(chipOf(screen->card(QStringLiteral("Internet & Cloud"))), QStringLiteral("System Granted"));

    // A "Not Required" card opens to its description and note, with no button.
    QFrame* camera = screen->card(QStringLiteral("Camera"));
    QTest::mouseClick(camera, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(camera->findChild<QLabel*>(QStringLiteral("permissionDescription"))->isVisibleTo(screen.get()));
    EXPECT_TRUE(camera->findChild<QLabel*>(QStringLiteral("notRequiredNote"))->isVisibleTo(screen.get()));
    // The button is looked up and dereferenced, so it has to exist in the card and merely be
    // hidden.
    EXPECT_FALSE(camera->findChild<QPushButton*>(QStringLiteral("permissionAction"))->isVisibleTo(screen.get()));
    // A second check keeps it open.
    screen->checkAll();
    processEventsUntil([&] { return !screen->isChecking(); });
    // `camera` was fetched before the second check, so this also relies on checkAll() updating the
    // same card rather than building a new one.
    EXPECT_TRUE(camera->findChild<QLabel*>(QStringLiteral("notRequiredNote"))->isVisibleTo(screen.get()));
}

TEST_F(PermissionsScreenTest, SettingsThatCannotOpenAreNamedInstead) {
    open();
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("openPrivacySettings")), Qt::LeftButton);
    SnackBar* bar = SnackBar::current(screen.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("Open Windows Settings → Privacy & Security to manage app permissions."));
    // The opener records refused attempts too, so an empty list means open() was never called, not
    // that it failed.
    EXPECT_TRUE(opener->opened.isEmpty());
}

TEST_F(PermissionsScreenTest, SettingsThatOpenAreOpenedOnce) {
    opener = std::make_shared<RecordingOpener>(true);
    open();
    screen->openSettings();
    // Comparing the whole list checks the address and the count together: a second call would add
    // a second item.
    EXPECT_EQ(opener->opened, QStringList{QStringLiteral("ms-settings:privacy")});
    EXPECT_EQ(SnackBar::current(screen.get()), nullptr);
}

} // namespace

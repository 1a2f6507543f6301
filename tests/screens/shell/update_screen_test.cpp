// The software update screen against the stand-in's version policy: what it shows, the download
// and its check, and the installer opened only when it is still the file that was verified.

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "cloud_standin_server.h"
#include "screens/shell/update_screen.h"
#include "support/named_child.h"
#include "support/app_context_fixture.h"
#include "widgets/snack_bar.h"

namespace {

// Drives the update screen against a local server that supplies both the version policy and the
// installer bytes, with an opener that notes paths instead of launching them. A typical test
// publishes an offer, opens the screen, downloads and then installs, waiting for the screen's
// phase to move on after the check and after the download. The offer has to be in place before the
// screen opens, because opening it starts the check. Fixture and screen share one opener, so a
// test can read afterwards what would have been launched.
class RecordingOpener : public FileOpener {
public:
    // Reports success on each call, so an error phase after an install cannot come from the
    // opener.
    Result open(const QString& path) override {
        opened << path;
        return {true, {}};
    }
    QStringList opened;
};

// Members are destroyed in reverse order, so the screen goes before the context it was built from,
// and both go before the folder and the server they use.
struct UpdateScreenTest : ::testing::Test {
    CloudStandinServer server;
    TempFolder folder;
    std::unique_ptr<AppContext> context;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::unique_ptr<UpdateScreen> screen;
    const QByteArray installer = QByteArray(300000, 'q');

    // The server starts first because its base address goes into the roots, and the roots are
    // moved away into the context at the end. The installed version, 1.0.0, is the baseline the
    // policies in the tests are measured against.
    void SetUp() override {
        ASSERT_NE(server.start(), 0);
        AppContext::Roots roots;
        roots.dataFolder = folder.path();
        roots.secureStore = std::make_unique<MemorySecureStore>();
        roots.clock = std::make_shared<FixedClock>();
        roots.cloudBase = server.baseUrl();
        roots.installedVersion = QStringLiteral("1.0.0");
        roots.allowLoopbackDownloads = true;
        context = std::make_unique<AppContext>(std::move(roots));
    }
    // May be called again within a test: the new screen is built before the assignment destroys
    // the previous one. A failed assertion here leaves this helper but not the calling test.
    void open(bool forced = false) {
        screen = std::make_unique<UpdateScreen>(*context, forced, opener);
        screen->resize(900, 700);
        screen->show();
        ASSERT_TRUE(processEventsUntil([&] { return screen->phase() != UpdateScreen::Phase::checking; }));
    }
    // With describe false, the policy carries the size and SHA-256 of the fixture's installer
    // whatever bytes the server is given, which is how a mismatch is staged. The changelog holds a
    // bullet, a blank line and stray spaces, so the lines shown prove the clean-up.
    void offer(const QByteArray& bytes, bool describe = true) {
        server.setInstaller(bytes, describe);
        QJsonObject policy{{"latestVersion", "1.2.0"}, {"changelog", "•A\n\n B "}};
        if (!describe) {
            policy.insert("installerSize", qint64(installer.size()));
            policy.insert("installerSha256",
                          QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex()));
        }
        server.setVersionPolicy(policy);
        server.setInstaller(bytes, describe);
    }
    // Needs an open screen that offers an update, or there is no button to click. It returns once
    // downloading ends, in success or failure, so callers check the phase themselves.
    void download() {
        QTest::mouseClick(screen->button(QStringLiteral("Download & Install")), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return screen->phase() != UpdateScreen::Phase::downloading; }, 15000));
    }
};

TEST(UpdateScreenText, SizesAndReleaseNotesReadAsShown) {
    // The unit is picked before rounding: 1048575 bytes is still below 1024 × 1024, so it reads
    // 1024.0 KB, and one byte more gives 1.0 MB. Zero and negative sizes show a dash.
    for (const auto& [bytes, textShown] : std::vector<std::pair<qint64, const char*>>{
             {0, "—"}, {-5, "—"}, {1536, "1.5 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}})
        EXPECT_EQ(UpdateScreen::fmt(bytes), QString::fromUtf8(textShown)) << bytes;
    EXPECT_EQ(UpdateScreen::changelogLines(QStringLiteral("•A\n\n B ")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(UpdateScreen::changelogLines(std::nullopt),
              QStringList{QStringLiteral("Bug fixes and performance improvements")});
}

TEST_F(UpdateScreenTest, WithoutAPolicyTheScreenSaysItCouldNotCheckRatherThanLatest) {
    open();
    EXPECT_FALSE(screen->updateAvailable());
    EXPECT_EQ(screen->statusShown(),
              QStringLiteral("Could not check for updates. Check the internet connection and press Check Now."));

    // Once the policy is there, Check Now tells the truth.
    server.setVersionPolicy(QJsonObject{{"latestVersion", "1.0.0"}, {"minimumVersion", "1.0.0"}});
    QTest::mouseClick(screen->button(QStringLiteral("Check Now")), Qt::LeftButton);
    // The click must enter the checking phase before it returns, or this wait could end on the old
    // status.
    ASSERT_TRUE(processEventsUntil([&] { return screen->phase() != UpdateScreen::Phase::checking; }));
    EXPECT_EQ(screen->statusShown(), QStringLiteral("✓ You're on the latest version."));
}

TEST_F(UpdateScreenTest, BelowSixHundredPixelsTheMainActionComesFirstAndTheButtonsStack) {
    offer(installer);
    open();
    ASSERT_TRUE(screen->updateAvailable());
    QPushButton* check = screen->button(QStringLiteral("Check Now"));
    QPushButton* download = screen->button(QStringLiteral("Download & Install"));
    ASSERT_TRUE(check && download);
    // 600 is the narrowest width that keeps the buttons side by side, and 599 the first that
    // stacks them.
    for (const int width : {600, 599}) {
        screen->resize(width, 700);
        QCoreApplication::processEvents();
        // Both positions are mapped to the screen, so they compare correctly even if the buttons
        // sit in different parents.
        const QPoint c = check->mapTo(screen.get(), QPoint()), d = download->mapTo(screen.get(), QPoint());
        if (width == 600) {
            EXPECT_EQ(c.y(), d.y());
            EXPECT_LT(c.x(), d.x());
        } else {
            EXPECT_LT(d.y(), c.y());
        }
    }
}

TEST_F(UpdateScreenTest, AVerifiedInstallerIsOpenedOnceByItsFullPath) {
    offer(installer);
    open();
    EXPECT_TRUE(screen->updateAvailable());
    EXPECT_EQ(screen->changelogShown(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    download();
    ASSERT_EQ(screen->phase(), UpdateScreen::Phase::ready) << screen->errorMessage().toStdString();
    ASSERT_NE(screen->button(QStringLiteral("Install Now")), nullptr);
    // A false argument must leave the opener untouched without spoiling the true call that
    // follows.
    screen->install(false);
    EXPECT_TRUE(opener->opened.isEmpty());
    screen->install(true);
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_TRUE(QFileInfo(opener->opened.front()).isAbsolute());
    EXPECT_EQ(opener->opened.front(), QFileInfo(*screen->downloadedPath()).absoluteFilePath());
}

TEST_F(UpdateScreenTest, AFileAlteredAfterItsCheckIsNeverOpened) {
    offer(installer);
    open();
    download();
    ASSERT_EQ(screen->phase(), UpdateScreen::Phase::ready);
    // Copied before the install, because the test still needs the path after that attempt has
    // failed.
    const QString path = *screen->downloadedPath();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(10);
        file.write("X");
    }
    screen->install(true);
    EXPECT_TRUE(opener->opened.isEmpty());
    EXPECT_EQ(screen->phase(), UpdateScreen::Phase::error);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(UpdateScreenTest, AnInstallerUnlikeThePolicyFailsTheDownload) {
    QByteArray other = installer;
    // One byte differs and the length does not, so the digest has to catch it.
    other[5] = 'z';
    offer(other, /*describe*/ false); // the policy describes `installer`, the site serves `other`
    open();
    download();
    EXPECT_EQ(screen->phase(), UpdateScreen::Phase::error);
    EXPECT_FALSE(screen->downloadedPath());
    EXPECT_TRUE(opener->opened.isEmpty());
    EXPECT_NE(screen->button(QStringLiteral("Download & Install")), nullptr);
    EXPECT_NE(screen->button(QStringLiteral("Check Now")), nullptr);
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("errorText"))->isVisibleTo(screen.get()));
}

TEST_F(UpdateScreenTest, TheForcedScreenCannotBeLeft) {
    // Both openings below use this same policy, so the differences between them come from the
    // forced argument alone.
    server.setVersionPolicy({{"minimumVersion", "1.1.0"}, {"latestVersion", "1.1.0"}});
    open(/*forced*/ true);
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("updateBadge"))->text(), QStringLiteral("MANDATORY UPDATE"));
    EXPECT_FALSE(namedChild<QToolButton>(screen.get(), QStringLiteral("backButton"))->isVisibleTo(screen.get()));
    EXPECT_FALSE(screen->allowPop());
    open(false);
    EXPECT_EQ(namedChild<QLabel>(screen.get(), QStringLiteral("updateBadge"))->text(), QStringLiteral("SOFTWARE UPDATE CENTER"));
    EXPECT_TRUE(namedChild<QToolButton>(screen.get(), QStringLiteral("backButton"))->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->allowPop());
}

} // namespace

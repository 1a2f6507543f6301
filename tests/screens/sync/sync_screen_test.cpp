// The sync screen from the engine's state: the header, the cards, the peers, and its refreshes.

#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <atomic>

#include "screens/sync/sync_screen.h"
#include "support/named_child.h"
#include "support/app_context_fixture.h"
#include "widgets/busy_spinner.h"

namespace {

// The screen knows the engine only through two callbacks, so these tests need no server or
// database: they change `state`, have the screen read it and look at its labels.
class SyncScreenTest : public ::testing::Test {
protected:
    SyncScreen& open() {
        SyncScreen::Source source;
        // Hands out a copy of the current `state` at each call, so a test can change the member
        // after the screen has been built.
        source.read = [this] { return state; };
        source.refresh = [this] { ++refreshes; };
        // A further open() replaces the earlier screen, which lets one test go through several
        // start states.
        screen = std::make_unique<SyncScreen>(std::move(source));
        screen->resize(1280, 800);
        screen->show();
        return *screen;
    }
    QString textOf(const char* name) const {
        const auto* l = screen->findChild<QLabel*>(QLatin1String(name));
        // The marker keeps a missing label apart from one that is there with an empty text.
        return l ? l->text() : QStringLiteral("<none>");
    }
    bool hasText(const QString& text) const {
        for (const QLabel* l : screen->findChildren<QLabel*>())
            if (l->text() == text) return true;
        return false;
    }
    QStringList peerNames() const {
        QStringList names;
        for (const QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("peerName"))) names << l->text();
        return names;
    }

    // The screen's callbacks use `state` and `refreshes`, so both are declared before it and
    // outlive it. The counter is atomic, so a refresh may count from a worker thread.
    SyncScreenState state;
    std::atomic<int> refreshes{0};
    std::unique_ptr<SyncScreen> screen;
};

TEST_F(SyncScreenTest, WhatTheHeaderAndTheCardsSayForEachState) {
    struct Case {
        const char* name;
        bool syncing;
        bool archive;
        qint64 pending;
        bool updates;
        QString headline;
        QString pendingValue;
        QString backupText;
        QString cloudValue;
        bool spinner;
    };
    // The first row has both flags set and shows that a running upload wins over the download of
    // history in the headline. With nothing pending the value still differs: "ALL UPLOADED" while
    // history is loading, "ALL SYNCED" when idle.
    const Case cases[] = {
        {"upload running", true, true, 12, false, "Syncing with Norvel Cloud...", "12 RECORDS",
         "Uploading records to the cloud now...", "UP TO DATE", true},
        // Nothing to send, but the cloud has news: not "all synced" beside "UPDATES READY".
        {"history downloading", false, true, 0, true, "Loading Historical Records...", "ALL UPLOADED",
         "All local records have been uploaded to the cloud.", "UPDATES READY", false},
        {"pending, idle", false, false, 3, false, "Cloud Connection Secure", "3 RECORDS",
         "3 records pending — will upload automatically when threshold is reached or on login/logout.", "UP TO DATE",
         false},
        {"all synced", false, false, 0, false, "Cloud Connection Secure", "ALL SYNCED",
         "All local records have been uploaded to the cloud.", "UP TO DATE", false},
    };
    open();
    for (const auto& c : cases) {
        state.isSyncing = c.syncing;
        state.isRestoringArchive = c.archive;
        state.pendingRecordCount = c.pending;
        // Derived from the count, so the two fields never contradict each other in a case.
        state.hasPendingRecords = c.pending > 0;
        state.hasCloudUpdates = c.updates;
        // Changing `state` tells the screen nothing; it draws the new values only when it is made
        // to read them.
        screen->rebuild();
        EXPECT_EQ(textOf("syncHeadline"), c.headline) << c.name;
        EXPECT_EQ(textOf("pendingValue"), c.pendingValue) << c.name;
        EXPECT_EQ(textOf("backupText"), c.backupText) << c.name;
        EXPECT_EQ(textOf("cloudValue"), c.cloudValue) << c.name;
        // The first case has a spinner and the second has none. No events run in between, so the
        // rebuild must remove the old one at once and not leave it for later deletion.
        EXPECT_EQ(screen->findChild<BusySpinner*>(QStringLiteral("backupSpinner")) != nullptr, c.spinner) << c.name;
    }
    EXPECT_TRUE(hasText(SyncScreen::kTitle));
    EXPECT_EQ(namedChild<QToolButton>(screen.get(), QStringLiteral("refreshStatus"))->toolTip(), QStringLiteral("Refresh Status"));
}

TEST_F(SyncScreenTest, TheTerminalLineShowsTheShopsFirstEightCharactersInUpperCase) {
    struct Case {
        QString vendorId;
        QString line;
    };
    // "vnd-demo01-xyz" is cut to "vnd-demo" and shown as VND-DEMO; "v1" is shorter than eight
    // characters and is shown whole.
    for (const auto& c : {Case{"vnd-demo01-xyz", "Terminal ID: VND-DEMO • Active Subnet: LAN-MESH"},
                          Case{"v1", "Terminal ID: V1 • Active Subnet: LAN-MESH"}}) {
        state.vendorId = c.vendorId;
        open();
        EXPECT_EQ(textOf("terminalLine"), c.line);
    }
}

TEST_F(SyncScreenTest, PeersAreListedInOrderAndTheEmptyCardReturnsWhenTheyGo) {
    // The second peer has no name and must still get a row, labelled "Unknown User".
    state.peers = {{QStringLiteral("Ravi"), QStringLiteral("192.168.1.20"), 41001},
                   {QString(), QStringLiteral("192.168.1.21"), 41002}};
    open();
    EXPECT_EQ(peerNames(), (QStringList{QStringLiteral("Ravi"), QStringLiteral("Unknown User")}));
    EXPECT_TRUE(hasText(QStringLiteral("IP: 192.168.1.21 • Port: 41002")));
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("noPeers")), nullptr);

    state.peers.clear();
    screen->rebuild();
    // The old rows have to be gone as soon as rebuild() returns, since no events run before this
    // check.
    EXPECT_TRUE(peerNames().isEmpty());
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("noPeers")), nullptr);
    EXPECT_TRUE(hasText(QStringLiteral("No other terminals detected on Wi-Fi")));
}

TEST_F(SyncScreenTest, OpeningAndTheTitleBarButtonRefreshTheStatus) {
    open();
    // Opening alone causes exactly one refresh. Waiting for isRefreshing() to fall as well makes
    // sure that the click below does not land in a refresh that is still running.
    ASSERT_TRUE(processEventsUntil([this] { return refreshes.load() == 1 && !screen->isRefreshing(); }));
    // The refresh's outcome is drawn: the engine now says something is pending.
    state.pendingRecordCount = 4;
    state.hasPendingRecords = true;
    namedChild<QToolButton>(screen.get(), QStringLiteral("refreshStatus"))->click();
    // The count shows that the refresh ran, the label that its outcome was drawn; the second may
    // come later than the first, so both are waited for.
    ASSERT_TRUE(processEventsUntil([this] { return refreshes.load() == 2 && textOf("pendingValue") == "4 RECORDS"; }));
}

// A wrapping title beside a stretch folds at its narrowest; on a wide screen it is one line.
TEST_F(SyncScreenTest, TheTitlesStayOnOneLineOnAWideScreen) {
    open();
    // Lets the layout settle, as the heights measured below are not final before that.
    QApplication::processEvents();
    const auto* title = screen->findChild<QLabel*>(QStringLiteral("syncTitle"));
    ASSERT_TRUE(title);
    // A label on one line is lower than two line spacings; one that has wrapped reaches at least
    // that height.
    EXPECT_LT(title->height(), 2 * title->fontMetrics().lineSpacing()) << title->text().toStdString();
    int sections = 0;
    for (const QLabel* l : screen->findChildren<QLabel*>()) {
        if (l->text() != QStringLiteral("LOCAL NETWORK TERMINALS") && l->text() != QStringLiteral("CLOUD OPERATIONS"))
            continue;
        ++sections;
        EXPECT_LT(l->height(), 2 * l->fontMetrics().lineSpacing()) << l->text().toStdString();
    }
    // Without this count a renamed section title would be skipped by the loop and the test would
    // pass without measuring it.
    EXPECT_EQ(sections, 2);
}

} // namespace

// What the window says about the shop's file: nothing for an opening under a second, "Opening the
// shop's file…" once it takes longer, the check's progress after an unclean end in a strip that
// covers no screen, and a banner over every screen once the file is found damaged.

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include "services/session/database_service.h"
#include "services/session/shop_file_check.h"
#include "support/app_context_fixture.h"
#include "support/shop_file_damage.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/secure_storage_wrapper.h"
#include "app/halvane_app.h"

namespace {

const QString kVendor = QStringLiteral("VEND-W");

struct WatchedShop {
    TempFolder folder;
    MemorySecureStore store;
    Preferences preferences{folder.path()};
    SecureStorageWrapper secure{store, preferences};
    std::atomic<int> keyDelayMs = 0;
    DatabaseService service{secure,
                            [this](const QString&) {
                                std::this_thread::sleep_for(std::chrono::milliseconds(keyDelayMs.load()));
                                return kTestPassphrase;
                            },
                            folder.path()};
    ShopFileCheck check{service, preferences, [] { return QDateTime::currentDateTimeUtc(); }};
    HalvaneApp window;

    explicit WatchedShop(bool rot) {
        shopfile::makeShop(kVendor, folder.path());
        if (rot) shopfile::rotMiddlePages(AppDatabase(kVendor, folder.path(), shopfile::passphrase()).filePath());
        window.watchShopFile(check);
        window.show();
        service.initialize(kVendor);
    }
};

TEST(ShopFileStatus, OnlyAnOpeningLongerThanASecondSaysSoAndTheTextGoesOnceTheFileIsOpen) {
    WatchedShop shop(false);
    shop.service.db()->connection(); // a clean end: the cheap checks only
    QTest::qWait(1300);
    EXPECT_EQ(shop.window.shopFileText(), QString()) << "a quick opening shows nothing";

    shop.service.db()->close();
    shop.keyDelayMs = 1500;
    auto opening = std::async(std::launch::async, [&] { shop.service.db()->connection(); });
    EXPECT_TRUE(processEventsUntil([&] { return shop.window.shopFileText() == QStringLiteral("Opening the shop's file…"); }));
    opening.get();
    EXPECT_TRUE(processEventsUntil([&] { return shop.window.shopFileText().isEmpty(); }));
    EXPECT_FALSE(shop.window.showsDamagedBanner());
}

TEST(ShopFileStatus, AFileFoundDamagedInTheBackgroundPutsTheBannerOverTheWindow) {
    WatchedShop shop(true);
    shop.service.db()->connection();
    EXPECT_FALSE(shop.window.showsDamagedBanner());
    shop.check.firstScreenShown();
    EXPECT_TRUE(processEventsUntil([&] { return shop.window.showsDamagedBanner(); }, 15000));
    EXPECT_EQ(shop.window.shopFileText(), QString());
}

// The texts a label had at each of its showings.
struct ShownTexts : QObject {
    explicit ShownTexts(QLabel& label) : label(label) { label.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) seen << label.text();
        return false;
    }
    QLabel& label;
    QStringList seen;
};

TEST(ShopFileStatus, AfterAnUncleanEndTheCheckShowsItsProgressInAStripUntilItEnds) {
    WatchedShop shop(false);
    QFile::remove(shop.service.db()->cleanCloseMarkPath());
    shop.service.db()->connection();
    EXPECT_EQ(shop.window.shopFileCheckText(), QString()) << "nothing before the first screen";
    auto* strip = shop.window.findChild<QLabel*>(QStringLiteral("shopFileCheckStrip"));
    ASSERT_NE(strip, nullptr);
    // The check of this small file is quick: the strip's text is taken each time it is shown.
    ShownTexts shown(*strip);
    shop.check.firstScreenShown();
    EXPECT_TRUE(processEventsUntil([&] { return !shown.seen.isEmpty() && shop.window.shopFileCheckText().isEmpty(); },
                                   15000));
    const QStringList& seen = shown.seen;
    ASSERT_FALSE(seen.isEmpty());
    const QRegularExpression form(QStringLiteral("^Checking the shop's file \\((\\d+) %\\)$"));
    for (const QString& text : seen) EXPECT_TRUE(form.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(shop.window.shopFileText(), QString()) << "the screen stays usable";
    EXPECT_FALSE(shop.window.showsDamagedBanner());
}

} // namespace

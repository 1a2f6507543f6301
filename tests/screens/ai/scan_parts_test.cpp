// The pieces the scan screens share: the waiting view, the two search pages and the picker's
// scaling step.

#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/party_mapper.h"
#include "providers/inventory_services.h"
#include "providers/purchasing_services.h"
#include "screens/ai/scan_search_page.h"
#include "screens/ai/scanning_laser_view.h"
#include "services/ai/ai_scan_fixture.h"
#include "services/inventory/product_service.h"
#include "services/purchasing/supplier_service.h"
#include "support/named_child.h"
#include "widgets/qt_image_picker.h"

namespace {

// ---- the waiting view ----------------------------------------------------------------------------

TEST(ScanningLaserView, EachLookHasItsFrameTextsAndTravel) {
    using Look = ScanningLaserView::Look;
    // The travel is listed apart from the frame because one does not follow from the other: the
    // two list looks sweep 350 in a frame 350 high, while the label look sweeps 236 in a frame of
    // 240.
    struct Case {
        Look look;
        QSize frame;
        int travel;
        const char* title;
        const char* subtitle;
        bool tips;
    };
    const Case cases[] = {
        {Look::saleList, {280, 350}, 350, "Reading your prescription...", "Matching items against your stock.", false},
        {Look::purchaseBill, {280, 350}, 350, "Analyzing purchase bill with Smart AI...",
         "Extracting supplier data and matching catalog entries.", false},
        {Look::productLabel, {240, 240}, 236, "AI Extracting Specifications...",
         "Initializing package layout vision matrix...", true},
    };
    // Each view is built without a photo path, which is why showsPhoto() is expected to be false
    // at the end of the round; the tip test further down passes a path and expects the opposite.
    for (const Case& c : cases) {
        ScanningLaserView view(c.look);
        SCOPED_TRACE(c.title);
        EXPECT_EQ(namedChild<QWidget>(&view, QStringLiteral("laserFrame"))->size(), c.frame);
        EXPECT_EQ(view.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(view.subtitle(), QString::fromUtf8(c.subtitle));
        // Having no tip clock is the right answer for two of the three looks, so the null that
        // findChild returns is compared with the flag instead of being treated as a failure.
        EXPECT_EQ(view.findChild<QTimer*>(QStringLiteral("tipClock")) != nullptr, c.tips);
        // The sweep runs from the top edge down by the look's travel, two seconds each way.
        ASSERT_EQ(namedChild<QVariantAnimation>(&view, QStringLiteral("sweep"))->state(), QAbstractAnimation::Running);
        EXPECT_EQ(namedChild<QVariantAnimation>(&view, QStringLiteral("sweep"))->duration(), ScanningLaserView::kSweepMs);
        // The animation's time is set by hand to its start and then to its full length, so both
        // ends of the sweep can be read without waiting for it to play.
        namedChild<QVariantAnimation>(&view, QStringLiteral("sweep"))->setCurrentTime(0);
        EXPECT_EQ(view.laserTop(), 0);
        namedChild<QVariantAnimation>(&view, QStringLiteral("sweep"))->setCurrentTime(ScanningLaserView::kSweepMs);
        EXPECT_EQ(view.laserTop(), c.travel);
        EXPECT_FALSE(view.showsPhoto());
    }
}

// This one lets the animation play in real time. The limit of 5000 ms leaves room for one whole
// sweep, and the state is checked after the turn because a driver that merely stopped at the
// bottom would freeze the laser there.
TEST(ScanningLaserView, TheSweepTurnsRoundAtEachEnd) {
    ScanningLaserView view(ScanningLaserView::Look::saleList);
    QVariantAnimation* driver = namedChild<QVariantAnimation>(&view, QStringLiteral("sweep"));
    ASSERT_EQ(driver->direction(), QAbstractAnimation::Forward);
    ASSERT_TRUE(processEventsUntil([&] { return driver->direction() == QAbstractAnimation::Backward; }, 5000));
    EXPECT_EQ(driver->state(), QAbstractAnimation::Running);
}

TEST(ScanningLaserView, TheLabelLookCyclesFiveTipsEveryThreeSecondsAndShowsThePhoto) {
    ScanningLaserView view(ScanningLaserView::Look::productLabel, QStringLiteral(QUARNO_AI_SAMPLES "/product_label.jpg"));
    EXPECT_TRUE(view.showsPhoto());
    ASSERT_NE(view.findChild<QTimer*>(QStringLiteral("tipClock")), nullptr);
    EXPECT_TRUE(view.findChild<QTimer*>(QStringLiteral("tipClock"))->isActive());
    EXPECT_EQ(view.findChild<QTimer*>(QStringLiteral("tipClock"))->interval(), 3000);
    // The list starts with the tip shown on opening and gains one for each of five steps, six
    // entries in all. The first five must equal tips() in order, and the sixth is the first again,
    // with the index going 0, 1, 2, 3, 4, 0. The tips are advanced by direct calls, so the
    // three-second clock is never waited for.
    QStringList seen{view.subtitle()};
    for (int i = 0; i < 5; ++i) {
        view.showNextTip();
        seen << view.subtitle();
    }
    EXPECT_EQ(seen.mid(0, 5), ScanningLaserView::tips());
    // After the fifth the first comes again.
    EXPECT_EQ(view.tipIndex(), 0);
    EXPECT_EQ(seen.last(), QStringLiteral("Initializing package layout vision matrix..."));
}

TEST(ScanningLaserView, RemovingTheViewStopsItsDriverAndItsTipClock) {
    auto* view = new ScanningLaserView(ScanningLaserView::Look::productLabel);
    // A QPointer turns null when its object is destroyed, so both being null after the delete
    // proves that the view owns its driver and its clock and that neither can fire into a view
    // that is gone.
    QPointer<QVariantAnimation> driver(namedChild<QVariantAnimation>(view, QStringLiteral("sweep")));
    QPointer<QTimer> tips(view->findChild<QTimer*>(QStringLiteral("tipClock")));
    delete view;
    EXPECT_TRUE(driver.isNull());
    EXPECT_TRUE(tips.isNull());
}

// ---- the search pages ----------------------------------------------------------------------------

inline const QString kVendor = QStringLiteral("V1");

// Gives each test a context of its own with a user signed in and that user's shop database opened.
// The helpers write straight through the DAOs, under the vendor id used for the sign-in, and the
// pages then read through the services.
class ScanSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        ctx().auth().setCurrentUser(testUser(kVendor));
        onWorker([&] { ctx().database().initialize(kVendor); });
    }
    void TearDown() override {
        // Work still running on the pool may be using the context, so it has to finish before the
        // context is destroyed.
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }
    AppContext& ctx() { return **terminal; }
    AppDatabase& db() { return *ctx().database().db(); }

    // The id and the SKU are built from the name, so products in one test need different names: a
    // second call with the same name upserts the same id. The fixed price of 12.5 and stock of 7
    // are what the subtitle check reads back.
    void product(const QString& name, bool active = true, bool deleted = false) {
        Product p(ctx().clock().now());
        p.productId = QStringLiteral("P-") + name;
        p.vendorId = kVendor;
        p.name = name;
        p.sku = QStringLiteral("SKU-") + name;
        p.sellingPrice = 12.5;
        p.totalStock = 7;
        p.isActive = active;
        p.isDeleted = deleted;
        db().productDao().upsertProduct(ProductMapper::toCompanion(p));
    }
    void supplier(const QString& name, std::optional<QString> gst, std::optional<QString> phone, bool deleted = false) {
        Supplier s(ctx().clock().now());
        s.supplierId = QStringLiteral("S-") + name;
        s.vendorId = kVendor;
        s.name = name;
        s.gstNumber = std::move(gst);
        s.phone = std::move(phone);
        s.isDeleted = deleted;
        db().supplierDao().upsertSupplier(SupplierMapper::toCompanion(s));
    }

    template <class Page>
    QStringList names(Page& page) {
        QStringList out;
        for (const auto& r : page.results()) out << r.name;
        return out;
    }
    // Types a query and waits for its own answer. An ASSERT inside a helper leaves only the
    // helper, so after a timeout the calling test still goes on to its next check.
    template <class Page>
    void settle(Page& page, const QString& query) {
        // The spy has to exist before the query is set, or a body shown at once would be missed.
        // Waiting for a new signal as well as for the page to be idle keeps the list of the
        // previous query from being taken for the new one.
        QSignalSpy shown(&page, &billing::SearchPage::bodyShown);
        page.setQuery(query);
        ASSERT_TRUE(processEventsUntil([&] { return !page.isBusy() && shown.count() > 0; }));
    }

    std::unique_ptr<TestAppContext> terminal;
};

// The rows go in from 52 down to 1, so the expected order cannot come from the order of insertion,
// and the zero padding makes text order match number order. The deleted and the inactive product
// are named "Item 00", which would put them at the front if they were not filtered out. Of the 52
// live ones the first page ends at "Item 50".
TEST_F(ScanSearchTest, TheProductPageListsTheFirstFiftyLiveProductsByNameAndNarrowsAsTyped) {
    for (int i = 52; i >= 1; --i) product(QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')));
    product(QStringLiteral("Item 00 gone"), true, true);
    product(QStringLiteral("Item 00 idle"), false);
    ProductScanSearchDelegate page(ctx().inventory().products());
    ASSERT_TRUE(processEventsUntil([&] { return page.isListShown(); }));
    ASSERT_EQ(page.results().size(), 50u);
    EXPECT_EQ(page.results().front().name, QStringLiteral("Item 01"));
    EXPECT_EQ(page.results().back().name, QStringLiteral("Item 50"));
    EXPECT_EQ(ProductScanSearchDelegate::subtitleOf(page.results().front()),
              QStringLiteral("SKU: SKU-Item 01 | Price: ₹12.50 | Stock: 7"));

    struct Case {
        const char* query;
        QStringList names;
    };
    // "item 5" also shows that case is ignored. In "5_" the underscore needs one more character
    // after the 5, so "Item 05" or "Item 15", which end on it, do not match while 50 to 52 do.
    const Case cases[] = {
        {"item 5", {QStringLiteral("Item 50"), QStringLiteral("Item 51"), QStringLiteral("Item 52")}},
        // The pattern's own wildcards keep their meaning.
        {"5_", {QStringLiteral("Item 50"), QStringLiteral("Item 51"), QStringLiteral("Item 52")}},
        {"item%2", {}},
        {"gone", {}},
    };
    for (const Case& c : cases) {
        settle(page, QString::fromUtf8(c.query));
        QStringList expected = c.names;
        // The table leaves this row's names empty and they are worked out here: 2, 12, 20 to 29,
        // 32, 42 and 52, which makes 15 names, well below the page limit of 50.
        if (QByteArray(c.query) == "item%2") {
            // "%" stands for any run of letters: every name with a 2 after "item".
            for (int i = 1; i <= 52; ++i)
                if (QString::number(i).contains(QLatin1Char('2'))) expected << QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0'));
            expected.sort();
        }
        if (expected.isEmpty()) {
            EXPECT_FALSE(page.isListShown()) << c.query;
            EXPECT_EQ(page.messageText().trimmed(), ProductScanSearchDelegate::kNothing) << c.query;
        } else {
            EXPECT_EQ(names(page), expected) << c.query;
        }
    }
    // Blanks only: the first page of everything again.
    settle(page, QStringLiteral("   "));
    EXPECT_EQ(page.results().size(), 50u);
    page.clearButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return page.isListShown() && page.results().size() == 50u; }));
}

// The identifier is the GST number if there is one, else the phone, else a fixed text. Bharat has
// both and shows the GST number, Chandra has only a phone, and Anand's GST number is present but
// empty, which counts as having none. The suppliers are stored out of name order so that the
// sorting shows.
TEST_F(ScanSearchTest, TheSupplierPageShowsAnIdentifierAndNeverADeletedSupplier) {
    supplier(QStringLiteral("Bharat Pharma"), QStringLiteral("29AAACB1234K1Z5"), QStringLiteral("9845000001"));
    supplier(QStringLiteral("Chandra Traders"), std::nullopt, QStringLiteral("9845000002"));
    supplier(QStringLiteral("Anand Agencies"), QString(), std::nullopt);
    supplier(QStringLiteral("Ghost Supplies"), std::nullopt, std::nullopt, true);
    SupplierScanSearchDelegate page(ctx().purchasing().suppliers());
    ASSERT_TRUE(processEventsUntil([&] { return page.isListShown(); }));
    EXPECT_EQ(names(page), (QStringList{QStringLiteral("Anand Agencies"), QStringLiteral("Bharat Pharma"),
                                        QStringLiteral("Chandra Traders")}));
    QStringList subtitles;
    for (const Supplier& s : page.results()) subtitles << SupplierScanSearchDelegate::subtitleOf(s);
    EXPECT_EQ(subtitles, (QStringList{QStringLiteral("No identifier"), QStringLiteral("29AAACB1234K1Z5"),
                                      QStringLiteral("9845000002")}));
    // Reads the texts of the row as the delegate gives them, so the fallback is checked in the
    // list itself and not just in the static helper.
    const QStringList rowTexts = PickerRowDelegate::textsOf(page.list()->model()->index(0, 0), false);
    EXPECT_TRUE(rowTexts.contains(QStringLiteral("No identifier")));

    // These digits occur only in Chandra's phone number, so the search has to look at the phone as
    // well as the name. "ghost" matches nothing but the deleted supplier and therefore ends in the
    // message for no results.
    settle(page, QStringLiteral("000002"));
    EXPECT_EQ(names(page), QStringList{QStringLiteral("Chandra Traders")});
    settle(page, QStringLiteral("ghost"));
    EXPECT_EQ(page.messageText().trimmed(), SupplierScanSearchDelegate::kNothing);
}

TEST_F(ScanSearchTest, ChoosingARowClosesThePageWithItsRecord) {
    product(QStringLiteral("Alpha"));
    product(QStringLiteral("Beta"));
    AppRouter router{RedirectRule{}};
    router.addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
    // The list answers the keys only while it is on screen.
    QWidget window;
    (new QVBoxLayout(&window))->addWidget(router.view());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    router.go(QStringLiteral("/"));
    std::optional<Product> popped;
    // Kept apart from the popped value because the callback takes an optional: this tells a page
    // that never closed from one that closed without a record.
    bool closed = false;
    auto* page = new ProductScanSearchDelegate(ctx().inventory().products());
    router.pushScreen(page, [&](std::optional<Product> r) {
        popped = r;
        closed = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return page->isListShown(); }));
    // The keys go to the query field, where the user's cursor is, and still have to move the list.
    // Alpha is current when the list opens, so one step down makes Return choose Beta.
    QTest::keyClick(page->queryField(), Qt::Key_Down);
    QTest::keyClick(page->queryField(), Qt::Key_Return);
    ASSERT_TRUE(closed);
    ASSERT_TRUE(popped.has_value());
    EXPECT_EQ(popped->name, QStringLiteral("Beta"));
}

// ---- the picker's scaling step -------------------------------------------------------------------

QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0x0D, 0x47, 0xA1));
    return image;
}

// 1280 over 2000 is 0.64, so a height of 1000 becomes 640. The narrow picture keeps 800 by 600 but
// is still rewritten from PNG to JPEG. Source and target are separate folders, so the path check
// proves where the copy went.
TEST(ImagePickerScaling, AWideImageIsWrittenAsAJpegOfAtMost1280PixelsAndANarrowOneKeepsItsSize) {
    QTemporaryDir source;
    QTemporaryDir folder;
    ASSERT_TRUE(picture(2000, 1000).save(source.filePath(QStringLiteral("wide.png"))));
    ASSERT_TRUE(picture(800, 600).save(source.filePath(QStringLiteral("narrow.png"))));
    struct Case {
        const char* file;
        QSize written;
    };
    for (const Case& c : {Case{"wide.png", {1280, 640}}, Case{"narrow.png", {800, 600}}}) {
        const QString path = QtImagePicker::writeScaledCopy(source.filePath(QString::fromLatin1(c.file)), folder.path());
        EXPECT_TRUE(path.startsWith(folder.path())) << c.file;
        EXPECT_TRUE(path.endsWith(QStringLiteral(".jpg"))) << c.file;
        // QImageReader tests the content and does not rely on the suffix alone, so a PNG that had
        // merely been renamed to .jpg would not report "jpeg" here.
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray("jpeg")) << c.file;
        EXPECT_EQ(reader.size(), c.written) << c.file;
    }
    // The name ends in .jpg but the content is plain text, so the refusal has to come from
    // decoding and not from the suffix. The file is closed first so that its bytes are on disk
    // when it is read.
    QFile text(source.filePath(QStringLiteral("notes.jpg")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_THROW(QtImagePicker::writeScaledCopy(text.fileName(), folder.path()), AppException);
}

TEST(ImagePickerGallery, TheFileChooserOffersOnlyFormatsThisBuildCanRead) {
    const QString filter = QtImagePicker::galleryFilter();
    ASSERT_TRUE(filter.startsWith(QStringLiteral("Images (")) && filter.endsWith(QLatin1Char(')')))
        << filter.toStdString();
    // The opening "Images (" is 8 characters and the closing bracket one more, hence 8 and size
    // minus 9. For "Images (*.jpg *.png)", 20 long, that takes the 11 characters "*.jpg *.png".
    const QStringList patterns = filter.mid(8, filter.size() - 9).split(QLatin1Char(' '));
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList formats;
    for (const QString& pattern : patterns) {
        ASSERT_TRUE(pattern.startsWith(QStringLiteral("*."))) << pattern.toStdString();
        formats << pattern.mid(2);
        EXPECT_TRUE(readable.contains(pattern.mid(2).toLatin1())) << pattern.toStdString();
    }
    for (const char* always : {"jpg", "jpeg", "png"}) EXPECT_TRUE(formats.contains(QLatin1String(always))) << always;
    // Whether HEIC can be read depends on the image plugins installed, so the filter must agree
    // with the reader either way: offered if it is readable, absent if not.
    EXPECT_EQ(formats.contains(QStringLiteral("heic")), readable.contains("heic"));
}

using ai_test::AiScanTest;

TEST_F(AiScanTest, APickedImageReachesTheModelAsAJpeg) {
    QTemporaryDir folder;
    const QString path = QtImagePicker::writeScaledJpeg(picture(2000, 1500), folder.path());
    onWorker([&] { return ctx().ai().scan().scanImage(path); });
    const QJsonObject body = QJsonDocument::fromJson(lastModelRequest().body).object();
    QString mime;
    for (const QJsonValue& part :
         body.value(QStringLiteral("contents")).toArray().first().toObject().value(QStringLiteral("parts")).toArray()) {
        const QJsonObject inline_ = part.toObject().value(QStringLiteral("inlineData")).toObject();
        if (!inline_.isEmpty()) mime = inline_.value(QStringLiteral("mimeType")).toString();
    }
    EXPECT_EQ(mime, QStringLiteral("image/jpeg"));
}

} // namespace

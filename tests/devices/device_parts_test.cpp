/*
 * Tests the charts and printing reached through DeviceParts::get(). Chart figures go in as plain
 * data and come back as a widget, which the tests cast to the Qt Charts classes to compare values,
 * colours and axes with the input. The printing test instead checks which thread the created
 * object belongs to.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtConcurrent>

#include "utils/printing_service.h"
#include "widgets/device_parts.h"

namespace {

TEST(DeviceParts, AProgramWithThePartsLinkedInUsesThemWithoutTheModule) {
    EXPECT_TRUE(DeviceParts::loadFailure().isEmpty()) << DeviceParts::loadFailure().toStdString();
}

TEST(DeviceParts, ARingShowsItsSectionsInOrderWithTheirColours) {
    // One ring with a single section and one with several, whose values 2, 1, 5 are unsorted, so a
    // chart that reordered its sections would fail.
    const std::vector<RingChartFigures> cases{
        {{{1, QColor(Qt::gray)}}, 0.6, 140},
        {{{2, QColor(Qt::green)}, {1, QColor(Qt::yellow)}, {5, QColor(Qt::red)}}, 0.5, 120},
    };
    for (const RingChartFigures& figures : cases) {
        QWidget parent;
        auto* view = qobject_cast<QChartView*>(DeviceParts::get().ringChart(figures, &parent));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->size(), QSize(figures.side, figures.side));
        // value(0) gives a null pointer for an empty list, so a chart without a series fails the
        // next check instead of reading past the end.
        const auto* series = qobject_cast<QPieSeries*>(view->chart()->series().value(0));
        ASSERT_TRUE(series);
        EXPECT_DOUBLE_EQ(series->holeSize(), figures.hole);
        // The count has to match before the loop, which uses the same index for the slices and the
        // input sections.
        ASSERT_EQ(series->count(), int(figures.sections.size()));
        for (int i = 0; i < series->count(); ++i) {
            EXPECT_DOUBLE_EQ(series->slices()[i]->value(), figures.sections[size_t(i)].first);
            EXPECT_EQ(series->slices()[i]->color(), figures.sections[size_t(i)].second);
        }
    }
}

TEST(DeviceParts, ABarChartGroupsEachSetByCategoryOnItsScale) {
    BarChartFigures figures;
    figures.categories = {QStringLiteral("Asha"), QStringLiteral("Ravi")};
    // Values follow the order of the categories: Revenue is 1200 for Asha and 300 for Ravi. Profit
    // includes a loss of -50, which is why the scale starts below zero.
    figures.sets = {{QStringLiteral("Revenue"), QColor(Qt::blue), {1200, 300}},
                 {QStringLiteral("Profit"), QColor(Qt::green), {-50, 90}}};
    figures.bottom = -60;
    figures.top = 1200;
    // Each tick pairs a ready-made label with its position; the middle one is halfway, (-60 +
    // 1200) / 2 = 570. The axis must show the labels as given, with the comma in "1,200".
    figures.ticks = {{QStringLiteral("-60"), -60}, {QStringLiteral("570"), 570}, {QStringLiteral("1,200"), 1200}};
    figures.minimumHeight = 280;
    QWidget parent;
    auto* view = qobject_cast<QChartView*>(DeviceParts::get().barChart(figures, &parent));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->minimumHeight(), 280);
    auto* series = qobject_cast<QBarSeries*>(view->chart()->series().value(0));
    ASSERT_TRUE(series);
    ASSERT_EQ(series->barSets().size(), 2);
    for (int s = 0; s < 2; ++s) {
        QBarSet* set = series->barSets()[s];
        EXPECT_EQ(set->label(), figures.sets[size_t(s)].name);
        EXPECT_EQ(set->color(), figures.sets[size_t(s)].colour);
        ASSERT_EQ(set->count(), 2);
        for (int i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(set->at(i), figures.sets[size_t(s)].values[size_t(i)]);
    }
    auto* x = qobject_cast<QBarCategoryAxis*>(view->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->categories(), figures.categories);
    auto* y = qobject_cast<QCategoryAxis*>(view->chart()->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(y);
    EXPECT_DOUBLE_EQ(y->min(), -60);
    EXPECT_DOUBLE_EQ(y->max(), 1200);
    EXPECT_EQ(y->categoriesLabels(), (QStringList{"-60", "570", "1,200"}));
}

// Printing is first asked for from whichever thread prints; the print dialog still runs on the GUI
// thread.
TEST(DeviceParts, PrintersMadeOnAWorkerServeTheGuiThread) {
    std::unique_ptr<PrintingService> printers;
    // printers is captured by reference, so the wait is needed: it returns only once the lambda
    // has assigned it.
    QtConcurrent::run([&printers] { printers = DeviceParts::get().printingService(); }).waitForFinished();
    // The printing interface is not used as a QObject here, so a dynamic_cast reaches the QObject
    // side of the concrete object.
    auto* object = dynamic_cast<QObject*>(printers.get());
    ASSERT_TRUE(object);
    // A QObject belongs to the thread that creates it unless it is moved, so one made on a worker
    // must have been handed to the GUI thread to pass.
    EXPECT_EQ(object->thread(), qApp->thread());
}

} // namespace

/*
 * Supplies barcode, camera, location, printing and chart parts through the DeviceParts interface,
 * so callers need not know the Qt types behind them. One shared LinkedDeviceParts without state
 * does the work: a linked-in program reaches it through quarno_device_parts, a plugin loader
 * through DevicePartsPlugin, which calls that same function. What it makes belongs to the caller
 * or to a parent widget, except the camera dialog, which deletes itself when closed.
 */
#include <QApplication>
#include <QThread>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

#include "devices/barcode_scanner_widget.h"
#include "devices/camera_capture_dialog.h"
#include "devices/positioning_location_source.h"
#include "devices/qt_printing_service.h"
#include "widgets/device_parts.h"

namespace {

class LinkedDeviceParts : public DeviceParts {
public:
    // No parent is passed, so the caller has to place the widget in a parent or delete it.
    QWidget* barcodeScanner(const QString& title) override { return new BarcodeScannerWidget(title); }

    // False means there is no camera and no outcome will run. True comes back as soon as the
    // dialog is open, before a picture exists; the result arrives later through the outcomes.
    bool capturePhoto(QWidget* parent, QObject* context, CameraPhotoOutcomes outcomes) override {
        auto* dialog = new CameraCaptureDialog(parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (!dialog->hasCamera()) {
            // WA_DeleteOnClose acts on a close, which a dialog that was never opened does not get,
            // so it is deleted by hand.
            delete dialog;
            return false;
        }
        // With context as the receiver, the connections end when it is destroyed, and no outcome
        // runs for a screen that is gone.
        QObject::connect(dialog, &CameraCaptureDialog::captured, context, std::move(outcomes.captured));
        QObject::connect(dialog, &CameraCaptureDialog::failed, context, std::move(outcomes.failed));
        QObject::connect(dialog, &CameraCaptureDialog::cancelled, context, std::move(outcomes.cancelled));
        dialog->open();
        return true;
    }

    std::shared_ptr<LocationSource> locationSource() override { return std::make_shared<PositioningLocationSource>(); }

    std::unique_ptr<PrintingService> printingService() override {
        // printWithDialog compares the calling thread with the service's own thread to decide
        // whether to hand the job over. An object can only be moved away by the thread it lives
        // in, so the move is made here, right after creation.
        auto printers = std::make_unique<QtPrintingService>();
        // Its print dialog runs on the GUI thread, whichever thread made it.
        if (QCoreApplication* app = QCoreApplication::instance(); app && printers->thread() != app->thread())
            printers->moveToThread(app->thread());
        return printers;
    }

    // Sets pass to the series, series and axes to the chart, and the chart to the view, so
    // deleting the view frees them all.
    QWidget* barChart(const BarChartFigures& figures, QWidget* parent) override {
        auto* series = new QBarSeries;
        for (const BarChartFigures::Set& s : figures.sets) {
            auto* set = new QBarSet(s.name);
            set->setColor(s.colour);
            for (const double v : s.values) *set << v;
            series->append(set);
        }
        auto* chart = new QChart;
        chart->addSeries(series);
        if (figures.animationMs > 0) {
            chart->setAnimationOptions(QChart::SeriesAnimations);
            chart->setAnimationDuration(figures.animationMs);
        }
        chart->legend()->setVisible(true);
        chart->legend()->setAlignment(Qt::AlignBottom);
        chart->setBackgroundRoundness(0);
        auto* x = new QBarCategoryAxis;
        x->append(figures.categories);
        x->setGridLineVisible(false);
        chart->addAxis(x, Qt::AlignBottom);
        // attachAxis works only when series and axis are both in the chart already, hence
        // addSeries, addAxis, attachAxis in that order.
        series->attachAxis(x);
        auto* y = new QCategoryAxis;
        y->setRange(figures.bottom, figures.top);
        // Puts a label at its tick: with ticks 0, 500 and 1000, "500" stands at 500 and not midway
        // between 0 and 500.
        y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // Ticks must ascend and have distinct texts: append ignores a value not above the previous
        // one and a label already used.
        for (const auto& [text, value] : figures.ticks) y->append(text, value);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(y);
        auto* view = new QChartView(chart, parent);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(figures.minimumHeight);
        return view;
    }

    QWidget* ringChart(const RingChartFigures& figures, QWidget* parent) override {
        auto* series = new QPieSeries;
        series->setHoleSize(figures.hole);
        // Each slice gets its value's share of the sum: values 30 and 10 take 270 and 90 degrees.
        for (const auto& [value, colour] : figures.sections) {
            QPieSlice* slice = series->append(QString(), value);
            slice->setColor(colour);
            // The border repeats the fill colour, so no contrasting outline shows between
            // sections.
            slice->setBorderColor(colour);
        }
        auto* chart = new QChart;
        chart->addSeries(series);
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setMargins(QMargins(0, 0, 0, 0));
        auto* view = new QChartView(chart, parent);
        view->setRenderHint(QPainter::Antialiasing);
        view->setFixedSize(figures.side, figures.side);
        view->setFocusPolicy(Qt::NoFocus);
        return view;
    }
};

} // namespace

// A program built with the parts linked in takes them from here directly.
extern "C" __attribute__((visibility("default"))) DeviceParts* quarno_device_parts() {
    // Built on the first call and kept until the program ends; callers must not delete it.
    static LinkedDeviceParts parts;
    return &parts;
}

// What the application's plugin loader finds in the module.
class DevicePartsPlugin : public QObject, public DevicePartsFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUARNO_DEVICE_PARTS_IID)
    Q_INTERFACES(DevicePartsFactory)

public:
    DeviceParts* parts() override { return quarno_device_parts(); }
};

#include "device_parts_module.moc"

#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QtPlugin>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class LocationSource;
class PrintingService;
class QObject;
class QWidget;

// A chart of bars: one group per category, one bar of each set in every group, on a value axis from
// `bottom` to `top` labelled at `ticks`.
struct BarChartFigures {
    struct Set {
        QString name;
        QColor colour;
        std::vector<double> values;
    };
    QStringList categories;
    std::vector<Set> sets;
    double bottom = 0;
    double top = 1;
    std::vector<std::pair<QString, double>> ticks;
    int animationMs = 0;
    int minimumHeight = 0;
};

// A ring: its sections in order, each a value and a colour, around a hole of `hole` of the radius.
struct RingChartFigures {
    std::vector<std::pair<double, QColor>> sections;
    double hole = 0.6;
    int side = 140;
};

// How the camera's photo page ends: exactly one of these is called, on the GUI thread, while the
// context given with the page lives.
struct CameraPhotoOutcomes {
    std::function<void(const QImage&)> captured;
    std::function<void(const QString&)> failed;
    std::function<void()> cancelled;
};

// The parts of the window that stand on the heavier system libraries: the camera (its barcode page
// and its photo page), the printers, the device's position and the charts. They are built into a
// module of their own (`libquarno_devices.so` beside the executable), loaded the first time one of
// them is asked for, or on a worker once the first screen is drawn, so that starting the application
// does not map the many libraries behind them. A program that has the parts linked in (the tests)
// uses them directly. When the module cannot be loaded, every part says so: the pages and charts
// show the reason, the printers and the position fail with it.
class DeviceParts {
public:
    virtual ~DeviceParts() = default;

    // The camera barcode page of the narrow layouts; it closes with the barcode's text.
    virtual QWidget* barcodeScanner(const QString& title) = 0;
    // Opens the camera's photo page over `parent`. False, and nothing called, when this computer has
    // no camera.
    virtual bool capturePhoto(QWidget* parent, QObject* context, CameraPhotoOutcomes outcomes) = 0;
    virtual std::shared_ptr<LocationSource> locationSource() = 0;
    // The system's printers. Made on any thread; it serves the GUI thread's print dialog.
    virtual std::unique_ptr<PrintingService> printingService() = 0;
    virtual QWidget* barChart(const BarChartFigures& figures, QWidget* parent) = 0;
    virtual QWidget* ringChart(const RingChartFigures& figures, QWidget* parent) = 0;

    // The parts, loading the module on the first call (from any thread).
    static DeviceParts& get();
    // Loads the module on the global pool, so that the first part asked for does not wait for it.
    static void preload();
    // Empty once the module is loaded, else why it could not be; waits for the load.
    static QString loadFailure();
};

// What the device module's plugin object offers: the parts it holds for the whole run.
class DevicePartsFactory {
public:
    virtual ~DevicePartsFactory() = default;
    virtual DeviceParts* parts() = 0;
};

#define QUARNO_DEVICE_PARTS_IID "org.quarno.terminal.DeviceParts/1"
Q_DECLARE_INTERFACE(DevicePartsFactory, QUARNO_DEVICE_PARTS_IID)

// The printers through the device parts, loaded the first time a print is listed or sent: what the
// application's context holds from the start.
std::unique_ptr<PrintingService> makeDevicePrintingService();

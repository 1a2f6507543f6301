#include "widgets/device_parts.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMetaObject>
#include <QPluginLoader>
#include <QPointer>
#include <QThreadPool>
#include <mutex>

#include "utils/app_exception.h"
#include "utils/location_source.h"
#include "utils/printing_service.h"

// Defined where the parts are linked in (the module, or a program built with them).
extern "C" DeviceParts* quarno_device_parts() __attribute__((weak));

namespace {

const char* const kModuleFile = "libquarno_devices.so";

// The reason is shown as the widget itself, so a page or chart that failed to load still fills its
// place in the layout.
QLabel* unavailableNotice(const QString& failure, QWidget* parent) {
    auto* notice = new QLabel(failure, parent);
    notice->setObjectName(QStringLiteral("devicePartsUnavailable"));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    return notice;
}

// Creating it succeeds; the failure is thrown when a position is asked for, so callers handle it
// where they handle other position errors.
class UnavailableLocation : public LocationSource {
public:
    explicit UnavailableLocation(QString failure) : m_failure(std::move(failure)) {}
    Position currentPosition(int) override { throw AppException(m_failure); }

private:
    QString m_failure;
};

// Throws from each operation, so that a missing module is not mistaken for an empty printer list
// or a cancelled print dialog.
class UnavailablePrinting : public PrintingService {
public:
    explicit UnavailablePrinting(QString failure) : m_failure(std::move(failure)) {}
    std::vector<PrinterDescription> listPrinters() override { throw AppException(m_failure); }
    void printDirect(const PrinterDescription&, const QString&, const PrintableDocument&, int) override {
        throw AppException(m_failure);
    }
    bool printWithDialog(const QString&, const PrintableDocument&, int) override { throw AppException(m_failure); }

private:
    QString m_failure;
};

// What stands in for the parts when the module could not be loaded: each part tells why.
class UnavailableParts : public DeviceParts {
public:
    explicit UnavailableParts(QString failure) : m_failure(std::move(failure)) {}

    QWidget* barcodeScanner(const QString&) override { return unavailableNotice(m_failure, nullptr); }
    bool capturePhoto(QWidget*, QObject* context, CameraPhotoOutcomes outcomes) override {
        // The answer is queued, so it arrives after this call has returned, as an answer from a
        // real page would. The context may be destroyed in between, hence the guarded pointer.
        QPointer<QObject> alive(context);
        QMetaObject::invokeMethod(
            context,
            [alive, failed = std::move(outcomes.failed), failure = m_failure] {
                if (alive && failed) failed(failure);
            },
            Qt::QueuedConnection);
        // False would mean that there is no camera and that nothing will be called, but here
        // `failed` is still to come.
        return true;
    }
    std::shared_ptr<LocationSource> locationSource() override {
        return std::make_shared<UnavailableLocation>(m_failure);
    }
    std::unique_ptr<PrintingService> printingService() override {
        return std::make_unique<UnavailablePrinting>(m_failure);
    }
    QWidget* barChart(const BarChartFigures&, QWidget* parent) override { return unavailableNotice(m_failure, parent); }
    QWidget* ringChart(const RingChartFigures&, QWidget* parent) override {
        return unavailableNotice(m_failure, parent);
    }

private:
    QString m_failure;
};

// An empty `failure` means the real parts were found. `parts` is set in both cases, so it can be
// used without a check.
struct Loaded {
    DeviceParts* parts = nullptr;
    QString failure;
};

Loaded load() {
    // A weak function that nothing defines has a null address, so this tests whether the parts are
    // linked in before calling it.
    if (quarno_device_parts) return {quarno_device_parts(), {}};
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kModuleFile);
    // Kept loaded for the whole run: the parts it makes live as long as the application.
    static QPluginLoader module(path);
    QString failure;
    if (QObject* plugin = module.instance()) {
        // The cast gives null when the plugin loads but does not offer this interface, which gets
        // its own message since the loader has no error to report.
        if (auto* factory = qobject_cast<DevicePartsFactory*>(plugin)) return {factory->parts(), {}};
        failure = QStringLiteral("%1 has no device parts").arg(path);
    } else {
        failure = module.errorString();
    }
    const QString message =
        QStringLiteral("The camera, printing, location and chart parts could not be loaded (%1).").arg(failure);
    // Held by the static result in loaded() for the rest of the run, as the real parts are.
    return {new UnavailableParts(message), message};
}

const Loaded& loaded() {
    // The language runs a static's initialiser once even with several threads: if the preload is
    // still working, a caller on the GUI thread waits here for the same result. A failure is kept
    // as well, so the load is not tried again.
    static const Loaded once = load();
    return once;
}

// The printers, made through the parts at the first call that needs them.
class DevicePrintingService : public PrintingService {
public:
    std::vector<PrinterDescription> listPrinters() override { return printers().listPrinters(); }
    void printDirect(const PrinterDescription& printer, const QString& jobName, const PrintableDocument& document,
                     int copies) override {
        printers().printDirect(printer, jobName, document, copies);
    }
    bool printWithDialog(const QString& jobName, const PrintableDocument& document, int copies) override {
        return printers().printWithDialog(jobName, document, copies);
    }

private:
    PrintingService& printers() {
        // Safe against two threads printing first at the same moment. If making the service
        // throws, the flag stays unset and the next call tries again.
        std::call_once(m_made, [this] { m_printers = DeviceParts::get().printingService(); });
        return *m_printers;
    }

    std::once_flag m_made;
    std::unique_ptr<PrintingService> m_printers;
};

} // namespace

DeviceParts& DeviceParts::get() { return *loaded().parts; }

void DeviceParts::preload() {
    QThreadPool::globalInstance()->start([] { loaded(); });
}

QString DeviceParts::loadFailure() { return loaded().failure; }

std::unique_ptr<PrintingService> makeDevicePrintingService() { return std::make_unique<DevicePrintingService>(); }

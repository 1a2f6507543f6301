#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Clock;

// The district and state of a pincode; an empty text where the service named none.
struct PincodeData {
    QString district;
    QString state;
};

// Turns a six-digit pincode into its district and state. The forms hold this interface, so a test
// can answer in place of the web service.
class PincodeLookup {
public:
    virtual ~PincodeLookup() = default;
    // None for an unknown pincode and for every failure; never throws. Blocking: not on the GUI
    // thread.
    virtual std::optional<PincodeData> lookup(const QString& pincode) const = 0;
};

// The pincode web service: a GET of base + "/pincode/<code>" signed with the application signing
// key over the application id, the device time and the path. Only a text of exactly six ASCII digits
// is asked about, only over https (plain http to this machine alone, for a stand-in), and a call
// gets `callLimitMs` in all, 10 s unless a test says otherwise.
class PincodeService : public PincodeLookup {
public:
    static inline const QString kAppId = QStringLiteral("quarno-shop");
    static constexpr int kCallLimitMs = 10000;

    // The raw HMAC-SHA256 of a message under the application signing key (the key stays with its
    // owner).
    using Signer = std::function<QByteArray(const QByteArray& message)>;

    // `closing`: the program's close, which ends a look-up in flight (CloudSettings::closing).
    PincodeService(QUrl base, Signer sign, std::shared_ptr<const Clock> deviceClock, int callLimitMs = kCallLimitMs,
                   std::shared_ptr<const std::atomic<bool>> closing = {});

    std::optional<PincodeData> lookup(const QString& pincode) const override;

    // Whether `pincode` is six ASCII digits, the only texts ever sent.
    static bool isPincode(const QString& pincode);

    // The X-Signature of a request for `path` at `timestamp` (whole seconds, as sent).
    static QByteArray signature(const Signer& sign, const QString& timestamp, const QString& path);

private:
    QUrl m_base;
    Signer m_sign;
    std::shared_ptr<const Clock> m_clock;
    int m_callLimitMs;
    std::shared_ptr<const std::atomic<bool>> m_closing;
};

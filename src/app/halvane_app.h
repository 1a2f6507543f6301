#pragma once

#include <QMainWindow>
#include <memory>

#include "services/session/shop_file_check.h"

class AppContext;
class QLabel;
class QTimer;
class AppRouter;
class CertMismatchOverlay;

// The application's root window. Made first, it sets the light theme, is sized and centred and
// shows a blank page while the start-up restores the session; run() then puts the routed screens
// in it.
class HalvaneApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kWindowTitle = "Quarno Terminal";

    explicit HalvaneApp(QWidget* parent = nullptr);
    ~HalvaneApp() override;

    // Maximises, shows and focuses the window.
    void showAndFocus();

    // The root view: the router (opened at "/", where its redirect decides the
    // first screen), Escape closing the top screen, and the certificate banner above every screen.
    void run(AppContext& context);

    // From now on the window tells what the opening of the shop's file is doing once it takes
    // longer than a second ("Opening the shop's file…"), shows the progress of the check after an
    // unclean end in a strip above every screen while the counter works, and a banner over every
    // screen once the file is found damaged. The check must outlive the window.
    void watchShopFile(ShopFileCheck& check);
    // The text shown over the window now, empty when none.
    QString shopFileText() const;
    // The check's strip above the screens, empty when none is shown.
    QString shopFileCheckText() const;
    bool showsDamagedBanner() const;

    // None before run().
    AppRouter* router() const { return m_router.get(); }
    CertMismatchOverlay* overlay() const { return m_overlay; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFileStatus(const ShopFileCheck::Status& status);
    void placeFileStatus();

    ShopFileCheck* m_fileCheck = nullptr;
    QLabel* m_fileStatus = nullptr;
    QLabel* m_damagedBanner = nullptr;
    QLabel* m_checkStrip = nullptr;
    QTimer* m_slowOpening = nullptr;
    QString m_fileStatusText;
    std::unique_ptr<AppRouter> m_router;
    CertMismatchOverlay* m_overlay = nullptr;
};

#pragma once

#include <QMainWindow>
#include <memory>

class AppContext;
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

    // None before run().
    AppRouter* router() const { return m_router.get(); }
    CertMismatchOverlay* overlay() const { return m_overlay; }

private:
    std::unique_ptr<AppRouter> m_router;
    CertMismatchOverlay* m_overlay = nullptr;
};

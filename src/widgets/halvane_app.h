#pragma once

#include <QMainWindow>

// The application's root window. It owns the screen stack; the router fills it.
class HalvaneApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kWindowTitle = "Quarno Terminal";

    explicit HalvaneApp(QWidget* parent = nullptr);

    // Maximises, shows and focuses the window once it exists.
    void showAndFocus();
};

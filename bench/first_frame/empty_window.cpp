// The baseline of the cold-start benchmark: the toolkit's own start-up and nothing else, an empty
// window shown as the application shows its own (maximised), reporting its first frame the same way.

#include <QApplication>
#include <QWidget>
#include <cstdio>

#include "widgets/next_frame_watch.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty"));
    NextFrameWatch::arm(&window, [](std::chrono::steady_clock::time_point shown) {
        std::printf("first-frame-ns=%lld\n", static_cast<long long>(NextFrameWatch::nanoseconds(shown)));
        std::fflush(stdout);
        QApplication::quit();
    });
    window.showMaximized();
    return app.exec();
}

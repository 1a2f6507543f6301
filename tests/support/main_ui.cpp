#include <openssl/crypto.h>
#include <QApplication>
#include <QRegularExpression>
#include <QThreadPool>
#include <QWidget>
#include <gtest/gtest.h>

#include "widgets/theme_roles.h"

namespace {

// A style sheet that names a tone but skipped AppTheme::css reaches Qt with "@name" in it, which Qt
// drops without a word: the widget silently loses its look. Every UI test watches for it.
class UnresolvedToneWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::StyleChange && event->type() != QEvent::Polish) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        // A role the theme has no rule for leaves the widget unstyled just as silently.
        const QVariant role = widget->property("role");
        if (role.isValid() && !knownRole(role.toString()))
            ADD_FAILURE() << "an unknown role '" << role.toString().toStdString() << "' on "
                          << widget->metaObject()->className() << " '" << widget->objectName().toStdString() << "'";
        const QString sheet = widget->styleSheet();
        static const QRegularExpression token(QStringLiteral("@[A-Za-z]"));
        if (sheet.contains(u'@') && sheet.contains(token))
            ADD_FAILURE() << "a style sheet with an unresolved tone on " << widget->metaObject()->className() << " '"
                          << widget->objectName().toStdString() << "': " << sheet.toStdString();
        return false;
    }

private:
    static bool knownRole(const QString& name) {
        for (Role r : theme::allRoles())
            if (theme::roleName(r) == name) return true;
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    UnresolvedToneWatch toneWatch;
    app.installEventFilter(&toneWatch);
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    // Work a test's screens or services left on the pool ends before the application object goes,
    // as in the application's own main.
    QThreadPool::globalInstance()->waitForDone();
    return failed;
}

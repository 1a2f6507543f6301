#pragma once

// The screens whose page or settings card needs a right, and the gate every way of opening them
// goes through: a user without the right gets the screen's "Access Denied" page in its place, and
// nothing of the screen is built, so nothing of it is read either.

#include <QString>
#include <QStringList>
#include <QWidget>

class AuthService;

struct ScreenRight {
    // The screen's object name, which the page in its place carries too.
    QString screen;
    // Any one of these opens it; none: an active administrator only.
    QStringList anyOf;
    QString deniedText;
};

namespace screen_rights {

extern const ScreenRight staff;
extern const ScreenRight attendance;
extern const ScreenRight payroll;
extern const ScreenRight businessProfile;
extern const ScreenRight taxonomy;
extern const ScreenRight inventoryLoss;
extern const ScreenRight lowStock;
extern const ScreenRight smartReorder;
extern const ScreenRight purchaseReturns;
extern const ScreenRight sync;

bool holds(const AuthService& auth, const ScreenRight& right);
// The "Access Denied" page that stands in the screen's place.
QWidget* deniedPage(const ScreenRight& right);

// `make()` for a holder of `right`; the denied page for anyone else.
template <class Make>
QWidget* gated(const AuthService& auth, const ScreenRight& right, Make&& make) {
    if (!holds(auth, right)) return deniedPage(right);
    return make();
}

// A route's builder for `Screen`, which is made from the shop's context, gated on `right`. The
// context (what the route files hold: anything with `auth()` that `Screen` is made from) is asked at
// each opening, so the right checked is the one of the user signed in then.
template <class Screen, class Context>
auto gatedScreen(Context& context, const ScreenRight& right) {
    return [&context, &right](const auto& /*request*/) -> QWidget* {
        return gated(context.auth(), right, [&context] { return new Screen(context); });
    };
}

} // namespace screen_rights

#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// Finds the one child of `root` of type T with the given object name, so a screen's test reaches a
// widget the way a user names it instead of through an accessor kept only for tests. A missing or
// doubled name fails the test at once (by an exception gtest reports), rather than handing back a
// null pointer the next line would crash on or the wrong one of two look-alike widgets.
template <class T>
T* namedChild(const QObject* root, const QString& name) {
    const QList<T*> found = root ? root->findChildren<T*>(name) : QList<T*>{};
    if (found.size() == 1) return found.first();
    const std::string why = found.isEmpty()
        ? "no child named \"" + name.toStdString() + "\" of that type"
        : std::to_string(found.size()) + " children named \"" + name.toStdString() + "\"";
    ADD_FAILURE() << why;
    throw std::runtime_error(why);
}

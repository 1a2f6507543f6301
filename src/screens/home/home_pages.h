#pragma once

#include <QString>
#include <optional>

#include "screens/shell/placeholder_screen.h"

class QLabel;

// A page of the home screen that takes the shell's arguments: the refresh counter (a page reloads
// when the value it receives changes) and the global search (a page searches when the text it
// receives changes to a new non-empty one).
class HomePageArguments {
public:
    virtual ~HomePageArguments() = default;
    virtual void setRefreshCounter(int counter) = 0;
    virtual void setGlobalSearch(const std::optional<QString>& query) { (void)query; }
};

// A home page whose screen has not arrived yet: its title, the screen it stands for, and what it
// has been handed: how often it would have reloaded and the searches it would have run.
class HomePlaceholderPage : public PlaceholderScreen, public HomePageArguments {
    Q_OBJECT
public:
    HomePlaceholderPage(const QString& screenName, const QString& title, QWidget* parent = nullptr);

    void setRefreshCounter(int counter) override;
    void setGlobalSearch(const std::optional<QString>& query) override;

    int reloads() const { return m_reloads; }
    QStringList searches() const { return m_searches; }

private:
    void describe();

    std::optional<int> m_counter;
    std::optional<QString> m_query;
    int m_reloads = 0;
    QStringList m_searches;
    QLabel* m_received;
};

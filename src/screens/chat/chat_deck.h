#pragma once

#include <QFrame>
#include <QHash>
#include <QList>
#include <functional>
#include <optional>

#include "models/chat_message.h"

class QLabel;
class QPushButton;
class QStackedWidget;

// The collaboration deck: this terminal's chat network and the peers typing, the shared pictures,
// and the shared records newest first, as three tabs. Built from one reading of the chat; the
// chat screen builds the side panel again when the pictures or records change, and only its
// network tab for a typing mark.
class ChatDeck : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 320;
    static inline const QString kDetermining = QStringLiteral("Determining...");

    struct Input {
        QList<ChatMessage> messages;
        QHash<QString, QString> typing;
        std::optional<QString> localIp;
        quint16 udpPort = 45451;
        quint16 imagePort = 45452;
        int tab = 0;
    };
    struct Actions {
        std::function<void(int tab)> tabChosen;
        std::function<void(const ChatMessage&)> openRecord;
        std::function<void(const QString& path)> openImage;
    };

    ChatDeck(const Input& input, Actions actions, QWidget* parent = nullptr);

    int tab() const { return m_tab; }
    void setTab(int tab);
    // The network tab again from the input's typing marks and addresses; the others stay.
    void setNetwork(const Input& input);
    // Records shared since, put in; false when the tab shows none yet and the deck is built anew.
    bool addRecords(const QList<ChatMessage>& records);
    QPushButton* tabButton(int tab) const { return m_tabs[tab]; }
    // The count shown after a tab's label; none when the tab has no badge.
    std::optional<int> badge(int tab) const;
    // The value of a row of the "LOCAL NODE CONFIG" card.
    QString networkValue(const QString& label) const;
    QStringList typingRows() const;
    QList<QPushButton*> recordRows() const;

private:
    QWidget* networkTab(const Input& input);
    QWidget* mediaTab(const QList<ChatMessage>& images);
    QWidget* recordsTab(QList<ChatMessage> records);
    QPushButton* recordButton(const ChatMessage& m, QWidget* content);

    Actions m_actions;
    int m_tab = 0;
    QPushButton* m_tabs[3] = {};
    QLabel* m_tabIcons[3] = {};
    QLabel* m_tabNames[3] = {};
    QLabel* m_badges[3] = {};
    QStackedWidget* m_pages = nullptr;
    QHash<QString, QLabel*> m_network;
    QStringList m_typingRows;
    QList<QPushButton*> m_records;
};

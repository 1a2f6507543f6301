#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QScrollArea;

// A sheet from the bottom of the window that lists records to share: a tap on a row, or Return on
// it, closes it with that row; Escape or the close button closes it with none.
class ChatRecordPicker : public QDialog {
    Q_OBJECT
public:
    struct Row {
        QString title;
        QString subtitle;
        QString right;
    };
    ChatRecordPicker(const QString& title, const std::vector<Row>& rows, QWidget* context);

    QListWidget* list() const { return m_list; }
    // The row chosen; -1 while none.
    int chosen() const { return m_chosen; }
    void choose(int row);

private:
    QListWidget* m_list;
    int m_chosen = -1;
};

// The picture of a message over the whole page on the dark ground: a back button, Ctrl and the wheel or
// +, - and 0 to zoom, the scroll bars or the arrow keys to pan.
class ChatImageViewer : public QWidget {
    Q_OBJECT
public:
    explicit ChatImageViewer(const QString& path, QWidget* parent = nullptr);
    void setZoom(double zoom);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_path;
    QLabel* m_picture;
    QScrollArea* m_area;
    double m_zoom = 1.0;
};

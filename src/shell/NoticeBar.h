#pragma once

#include <QToolBar>

class QLabel;

// A line above the status bar for what the device tells the user without failing (a setting it
// cannot apply): hidden until there is something to say, the text elided to the window's width
// and whole in its tooltip, so the status panels keep their places.
class NoticeBar : public QToolBar {
    Q_OBJECT
public:
    explicit NoticeBar(QWidget* parent = nullptr);

    void showNotice(const QString& text);

private:
    QLabel* text_;
};

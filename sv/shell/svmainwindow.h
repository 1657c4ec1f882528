#pragma once

#include <QMainWindow>

// The main window's framework: its content is built by setUp() and finished once
// the window is visible by afterShow().
class SvMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    virtual void setUp() = 0;
    virtual void afterShow() = 0;
    virtual void saveSettings() const = 0;
    virtual void restoreSettings() = 0;
};

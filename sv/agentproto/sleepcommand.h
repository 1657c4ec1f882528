#pragma once

#include "command.h"

#include <QTimer>

// Completes a fixed number of milliseconds after it is executed. An abort does
// not stop the timer; its late expiry is refused because the command is no
// longer Active.
class Sleep : public Command
{
    Q_OBJECT

public:
    explicit Sleep(int msecs, QObject *parent = nullptr);

    int interval() const { return m_timer.interval(); }

protected slots:
    void elapsed();

protected:
    void onExecute() override;

private:
    QTimer m_timer;
};

#pragma once

#include <QWidget>

class SignalModel;
class SignalView;

// The "RF Signal SLAs" page: the first configuration's signal SLA, following
// project changes.
class SignalWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SignalWidget(QWidget *parent = nullptr);

    SignalModel *model() const { return m_model; }
    SignalView *view() const { return m_view; }

private:
    SignalModel *m_model;
    SignalView *m_view;
};

#pragma once

#include <QWidget>

class TrafficSlaModel;
class TrafficSlaView;

// The "Application SLAs" page: the first configuration's application SLAs with a
// tool bar to duplicate or remove a host type.
class TrafficWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TrafficWidget(QWidget *parent = nullptr);

    TrafficSlaModel *model() const { return m_model; }
    TrafficSlaView *view() const { return m_view; }

private:
    TrafficSlaModel *m_model;
    TrafficSlaView *m_view;
};

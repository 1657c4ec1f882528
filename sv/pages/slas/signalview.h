#pragma once

#include <QTableView>

class SignalModel;
class SignalSla;

// The RF signal SLA table: each pair's editors keep the minimum at or below the
// target, and every accepted step is written to the record at once.
class SignalView : public QTableView
{
    Q_OBJECT
public:
    explicit SignalView(SignalModel *model, QWidget *parent = nullptr);

private slots:
    void onTargetRfSignalChanged(int value);
    void onMinRfSignalChanged(int value);
    void onTargetCoChannelSignalChanged(int value);
    void onMinCoChannelSignalChanged(int value);
    void onTargetPhyRateChanged(int value);
    void onMinPhyRateChanged(int value);
    void onInvalidInput();

private:
    void write(void (SignalSla::*setter)(const QString &), int value);
};

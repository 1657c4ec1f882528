#pragma once

#include "itemeditors/svtreeview.h"

class SpinBoxDelegate;
class TrafficSla;
class TrafficSlaModel;

// The application SLA tree with its editors. Every accepted change is written to the
// SLA of the current row at once; a refused entry reverts and warns.
class TrafficSlaView : public SvTreeView
{
    Q_OBJECT
public:
    explicit TrafficSlaView(TrafficSlaModel *model, QWidget *parent = nullptr);

    // The SLA of the current row, if any.
    TrafficSla *currentSla() const;

public slots:
    void copySelectedHostTypeSlas();
    void removeSelectedHostTypeSlas();

private slots:
    void onCodecChanged(const QString &codec);
    void onDscpChanged(int value);
    void onPacketSizeChanged(int value);
    void onTargetRateChanged(double value);
    void onMinRateChanged(double value);
    void onTargetVideoMlrChanged(int value);
    void onMinVideoMlrChanged(int value);
    void onTargetVideoDfChanged(double value);
    void onMinVideoDfChanged(double value);
    void onTargetLossChanged(int value);
    void onMinLossChanged(int value);
    void onTargetJitterChanged(double value);
    void onMinJitterChanged(double value);
    void onTargetMosChanged(double value);
    void onMinMosChanged(double value);
    void onInvalidInput();
    void onCurrentRowChanged(const QModelIndex &current, const QModelIndex &previous);

private:
    void installDelegates();
    template <typename Number>
    void write(void (TrafficSla::*setter)(const QString &), Number value);
    // The name for a copy of the host type, asked until it is acceptable; empty when
    // the engineer cancels.
    QString askNewHostType(const QString &hostType);
    void setCell(int column, const QString &text);

    TrafficSlaModel *m_model;
    SpinBoxDelegate *m_packetSizeDelegate = nullptr;
};

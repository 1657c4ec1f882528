#pragma once

#include "document/signalsla.h"

#include <QPointer>
#include <QStandardItemModel>


// The RF signal SLA as three rows (signal strength, co-channel interference, PHY
// rate), each filling its own minimum and target columns. It shows the record; it
// does not own it.
class SignalModel : public QStandardItemModel
{
    Q_OBJECT
public:
    enum Column {
        Metric,
        MinRfSignal,
        TargetRfSignal,
        MinCoChannelSignal,
        TargetCoChannelSignal,
        MinPhyRate,
        TargetPhyRate,
        ColumnCount
    };

    explicit SignalModel(QObject *parent = nullptr);

    SignalSla *signalSla() const { return m_signalSla; }

public slots:
    // Appends the three rows of the SLA; none does nothing.
    void addSignalSla(SignalSla *sla);

private slots:
    void onProjectChanged();

private:
    void addRow(const QString &metric, int minColumn, const QString &minimum, const QString &target);

    QPointer<SignalSla> m_signalSla;
};

#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStandardItemModel>

class Config;
class TrafficSla;

using TrafficSlaList = QList<TrafficSla *>;

// The application SLAs as a tree: one top-level row per host type, one child row
// per SLA with its include check box, traffic type and values. It shows the records;
// it does not own them.
class TrafficSlaModel : public QStandardItemModel
{
    Q_OBJECT
public:
    enum Column {
        HostType,
        TrafficType,
        Application,
        Codec,
        Dscp,
        PacketSize,
        MinRate,
        TargetRate,
        MinVideoMlr,
        TargetVideoMlr,
        MinVideoDf,
        TargetVideoDf,
        MinLoss,
        TargetLoss,
        MinJitter,
        TargetJitter,
        MinMos,
        TargetMos,
        ColumnCount
    };

    explicit TrafficSlaModel(QObject *parent = nullptr);

    // The SLA shown in the row of the index, or none (a host-type row, an invalid index).
    TrafficSla *slaAt(const QModelIndex &index) const;
    // The row of the host type at or above the index.
    QModelIndex hostTypeIndex(const QModelIndex &index) const;

    // What the traffic-type column shows for the SLA.
    static QString trafficType(const TrafficSla *sla);

public slots:
    void addTrafficSla(TrafficSla *sla);
    void addTrafficSlas(const TrafficSlaList &slas);
    void copyHostTypeSlas(const QModelIndex &index, const QString &newHostType);
    void removeHostTypeSlas(const QModelIndex &index);

private slots:
    void reloadTrafficSlasFromConfig(Config *config);
    void onProjectChanged();
    void onCheckBoxStateChanged(int row, int state);

private:
    QStandardItem *hostTypeItem(const QString &hostType) const;
    // Why the host type may not go; empty when it may.
    QString removalRefusal(const QString &hostType) const;

    QHash<QStandardItem *, QPointer<TrafficSla>> m_slas;
};

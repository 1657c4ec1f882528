#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStandardItemModel>

class EcosystemDetail;
class EcosystemType;

using EcosystemDetailList = QList<EcosystemDetail *>;

// The ecosystem types of the project's first configuration as a tree: one row per
// type with its details as child rows. The detail rows show the records' texts and
// follow their changes; the records are not owned.
class EcosystemModel : public QStandardItemModel
{
    Q_OBJECT
public:
    enum Column { TypeColumn, GoldenClientCountColumn, HostTypeColumn, NetworkColumn, PowerColumn };
    // The most background clients the test equipment is meant to carry.
    static const int clientLimit = 64;

    explicit EcosystemModel(QObject *parent = nullptr);

    // The record a row shows; none for type rows.
    EcosystemDetail *detail(const QModelIndex &index) const;
    // The golden client counts added up; a text that is no number counts 0.
    int totalClientCount() const;

public slots:
    void addEcosystemType(EcosystemType *type);
    void addEcosystemDetail(EcosystemDetail *detail);
    void addEcosystemDetails(EcosystemDetailList details);

private slots:
    void onProjectChanged();

private:
    QList<QStandardItem *> detailRow(EcosystemDetail *detail);
    void showDetail(EcosystemDetail *detail);

    // Column-0 item of a detail row -> its record.
    QHash<QStandardItem *, QPointer<EcosystemDetail>> m_details;
};

#pragma once

#include "itemeditors/svtreeview.h"

class EcosystemDetail;
class EcosystemModel;
class ListDelegate;
class NetworkDelegate;

// The ecosystem types table: every accepted edit of a detail row is written to its
// record at once. The "Network" column opens the network profile dialogs through
// its "<New...>" and "<Manage...>" entries.
class EcosystemView : public SvTreeView
{
    Q_OBJECT
public:
    explicit EcosystemView(EcosystemModel *model, QWidget *parent = nullptr);
    // Keeps the header's state for the next run.
    ~EcosystemView() override;

private slots:
    void onProjectChanged();
    void onClientCountChanged(int count);
    void onInvalidInput();
    void onHostTypeChanged(const QString &hostType);
    void onNetworkChanged(const QString &network);
    void onPowerChanged(int power);

private:
    EcosystemDetail *currentDetail() const;

    EcosystemModel *m_model;
    ListDelegate *m_hostTypes;
    NetworkDelegate *m_networks;
};

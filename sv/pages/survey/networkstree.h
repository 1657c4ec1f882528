#pragma once

#include <QTreeView>

class NetworksModel;

// The "Networks" dock's list of the SSIDs and BSSIDs seen; choosing one selects what
// the live feedback grades.
class NetworksTree : public QTreeView
{
    Q_OBJECT
public:
    explicit NetworksTree(QWidget *parent);

    NetworksModel *networksModel() const { return m_model; }

signals:
    void ssidSelected(const QString &ssid);
    void bssidSelected(const QString &bssid);

private slots:
    void beforeRefresh();
    void afterRefresh();
    void selectFromModel();

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    NetworksModel *m_model;
    // The current row before a refresh, by its texts: the model's reset ends every
    // index. Used once, by the refresh's end.
    QString m_rememberedSsid;
    QString m_rememberedBssid;
};

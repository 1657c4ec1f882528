#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <memory>

// The networks seen during the assessments of a project: SSIDs with their BSSIDs
// below them, in the order first seen. A refresh only adds; a project change clears.
class NetworksModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit NetworksModel(QObject *parent = nullptr);
    ~NetworksModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The SSID of an SSID row or of a BSSID row's parent; empty otherwise.
    QString ssid(const QModelIndex &index) const;
    // The BSSID of a BSSID row; empty otherwise.
    QString bssid(const QModelIndex &index) const;
    QModelIndex indexOfSsid(const QString &ssid) const;
    bool isBssid(const QModelIndex &index) const;

signals:
    void beforeRefresh();
    void afterRefresh();

public slots:
    void refresh();
    void clear();

private:
    struct Item
    {
        QString text;
        Item *parent = nullptr;
        std::vector<std::unique_ptr<Item>> children;
    };
    Item *itemOf(const QModelIndex &index) const;
    static Item *findOrAdd(std::vector<std::unique_ptr<Item>> &items, const QString &text, Item *parent);
    int rowOf(const Item *item) const;

    std::vector<std::unique_ptr<Item>> m_ssids;
};

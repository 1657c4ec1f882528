/*
 * Builds a two-level tree of SSID rows with BSSID rows below them from the survey's access points
 * and serves it to Qt views. An index carries a pointer to its Item, and the Item's parent link
 * tells the two levels apart: it is null for an SSID. refresh merges the feedback's access points
 * into the tree inside a model reset, framed by two signals with which a view can save and restore
 * its place. clear empties the tree and then refreshes it.
 */
#include "networksmodel.h"

#include "app/survey.h"
#include "document/accesspoint.h"
#include "document/feedback.h"
#include "pagekit/pagemodel.h"

NetworksModel::NetworksModel(QObject *parent) : QAbstractItemModel(parent)
{
    if (Survey *survey = PageModel::survey())
        connect(survey->feedback(), &Feedback::accessPointsUpdated, this, &NetworksModel::refresh);
    PageModel::connectProjectChanged(this, &NetworksModel::clear);
    refresh();
}

NetworksModel::~NetworksModel() = default;

NetworksModel::Item *NetworksModel::itemOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Item *>(index.internalPointer()) : nullptr;
}

int NetworksModel::rowOf(const Item *item) const
{
    // An Item without a parent is an SSID, so its siblings are the top-level list.
    const auto &siblings = item->parent ? item->parent->children : m_ssids;
    for (size_t row = 0; row < siblings.size(); ++row)
        if (siblings[row].get() == item)
            return int(row);
    return -1;
}

QModelIndex NetworksModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    const Item *parentItem = itemOf(parent);
    // A BSSID row has no rows below it, which ends the tree at two levels.
    if (parentItem && parentItem->parent)
        return QModelIndex();
    const auto &items = parentItem ? parentItem->children : m_ssids;
    if (size_t(row) >= items.size())
        return QModelIndex();
    return createIndex(row, 0, items[size_t(row)].get());
}

QModelIndex NetworksModel::parent(const QModelIndex &child) const
{
    const Item *item = itemOf(child);
    if (!item || !item->parent)
        return QModelIndex();
    // The row is the parent's place among its own siblings, not the child's: the second BSSID of
    // the first SSID gives row 0.
    return createIndex(rowOf(item->parent), 0, item->parent);
}

int NetworksModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention for trees only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const Item *item = itemOf(parent);
    if (!item)
        return int(m_ssids.size());
    return item->parent ? 0 : int(item->children.size());
}

int NetworksModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant NetworksModel::data(const QModelIndex &index, int role) const
{
    const Item *item = itemOf(index);
    if (!item || role != Qt::DisplayRole)
        return QVariant();
    return item->text;
}

bool NetworksModel::isBssid(const QModelIndex &index) const
{
    const Item *item = itemOf(index);
    return item && item->parent;
}

QString NetworksModel::ssid(const QModelIndex &index) const
{
    const Item *item = itemOf(index);
    if (!item)
        return QString();
    return item->parent ? item->parent->text : item->text;
}

QString NetworksModel::bssid(const QModelIndex &index) const
{
    return isBssid(index) ? itemOf(index)->text : QString();
}

QModelIndex NetworksModel::indexOfSsid(const QString &ssid) const
{
    for (size_t row = 0; row < m_ssids.size(); ++row)
        if (m_ssids[row]->text == ssid)
            return createIndex(int(row), 0, m_ssids[row].get());
    return QModelIndex();
}

NetworksModel::Item *NetworksModel::findOrAdd(std::vector<std::unique_ptr<Item>> &items, const QString &text,
                                              Item *parent)
{
    // A text already present gives back its Item, so an SSID heard from two BSSIDs becomes one row
    // with two children.
    for (auto &item : items)
        if (item->text == text)
            return item.get();
    // The vector holds pointers, so when it grows the Items keep their addresses, on which indexes
    // and parent links depend.
    items.push_back(std::make_unique<Item>());
    items.back()->text = text;
    items.back()->parent = parent;
    return items.back().get();
}

void NetworksModel::refresh()
{
    // Sent before the reset begins, while a view's current index can still be read.
    emit beforeRefresh();
    beginResetModel();
    if (Survey *survey = PageModel::survey()) {
        for (AccessPoint *accessPoint : survey->feedback()->accessPoints()) {
            Item *ssid = findOrAdd(m_ssids, accessPoint->ssid(), nullptr);
            findOrAdd(ssid->children, accessPoint->bssid(), ssid);
        }
    }
    endResetModel();
    emit afterRefresh();
}

void NetworksModel::clear()
{
    beginResetModel();
    m_ssids.clear();
    endResetModel();
    // Called after endResetModel because refresh opens a reset of its own.
    refresh();
}

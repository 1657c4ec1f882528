/*
 * Shows the networks model and reports a single selected row as an SSID or a BSSID. Around a model
 * refresh it keeps the current row by its texts, finds it again afterwards and selects it, or
 * falls back to the feedback's selected service set. The view is then reset, so the selection
 * serves to send the signal and does not stay visible.
 */
#include "networkstree.h"

#include "app/survey.h"
#include "document/feedback.h"
#include "networksmodel.h"
#include "pagekit/pagemodel.h"

NetworksTree::NetworksTree(QWidget *parent) : QTreeView(parent), m_model(new NetworksModel(parent))
{
    m_model->setObjectName(QStringLiteral("networksModel"));
    setHeaderHidden(true);
    setModel(m_model);
    connect(m_model, &NetworksModel::beforeRefresh, this, &NetworksTree::beforeRefresh);
    connect(m_model, &NetworksModel::afterRefresh, this, &NetworksTree::afterRefresh);
    // This arrives without a beforeRefresh, so the remembered texts are normally empty and the
    // feedback's own choice is taken.
    if (Survey *survey = PageModel::survey())
        connect(survey->feedback(), &Feedback::selectionChanged, this, &NetworksTree::afterRefresh);
}

void NetworksTree::beforeRefresh()
{
    const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
    m_rememberedSsid = m_model->ssid(current);
    m_rememberedBssid = m_model->bssid(current);
}

void NetworksTree::afterRefresh()
{
    QModelIndex remembered = m_model->indexOfSsid(m_rememberedSsid);
    // If the remembered BSSID is not found, the index stays on its SSID row.
    for (int row = 0; remembered.isValid() && !m_rememberedBssid.isEmpty() && row < m_model->rowCount(remembered); ++row) {
        const QModelIndex child = m_model->index(row, 0, remembered);
        if (m_model->bssid(child) == m_rememberedBssid) {
            remembered = child;
            break;
        }
    }
    // Cleared before selecting, because the selection's signal can reach the feedback and lead
    // back into this slot.
    m_rememberedSsid.clear();
    m_rememberedBssid.clear();
    if (remembered.isValid())
        selectionModel()->select(remembered, QItemSelectionModel::ClearAndSelect);
    else
        selectFromModel();
    // Collapsed and without a selection again, silently.
    reset();
}

void NetworksTree::selectFromModel()
{
    Survey *survey = PageModel::survey();
    if (!survey)
        return;
    const QModelIndex ssid = m_model->indexOfSsid(survey->feedback()->selectedServiceSet());
    if (ssid.isValid())
        selectionModel()->setCurrentIndex(ssid, QItemSelectionModel::ClearAndSelect);
}

void NetworksTree::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    // An emptied selection also comes through here and must not change the feedback.
    if (chosen.size() != 1)
        return;
    if (m_model->isBssid(chosen.first()))
        emit bssidSelected(m_model->bssid(chosen.first()));
    else
        emit ssidSelected(m_model->ssid(chosen.first()));
}

#include "networkdelegate.h"

#include "document/config.h"
#include "document/network.h"
#include "editnetworkdialog.h"
#include "itemeditors/aftereditorevent.h"
#include "managenetworkdialog.h"
#include "networkprofiles.h"
#include "newnetworkdialog.h"
#include "pagekit/pagemodel.h"

#include <QComboBox>
#include <QEvent>
#include <QPointer>

void NetworkDelegate::updateList(const QStringList &items)
{
    ListDelegate::updateList(items);
    m_items << NetworkProfiles::newEntry() << NetworkProfiles::manageEntry();
}

bool NetworkDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (m_inFlow && event->type() == QEvent::FocusOut)
        return false;
    return ListDelegate::eventFilter(object, event);
}

void NetworkDelegate::currentIndexChanged(const QString &value)
{
    auto *box = qobject_cast<QComboBox *>(sender());
    const bool opensDialog = value == NetworkProfiles::newEntry() || value == NetworkProfiles::manageEntry();
    if (!opensDialog) {
        ListDelegate::currentIndexChanged(value);
        return;
    }
    // A refill never lands on a dialog entry; this is a second guard against nesting.
    if (!box || m_inFlow)
        return;
    // The editor stays open from here; the dialog runs once the combo box's own key
    // or mouse event has returned.
    m_inFlow = true;
    afterEditorEvent(this, [this, guard = QPointer<QComboBox>(box), value] {
        if (guard && value == NetworkProfiles::newEntry())
            createProfile(guard);
        else if (guard)
            manageProfiles(guard);
        m_inFlow = false;
    });
}

void NetworkDelegate::createProfile(QComboBox *box)
{
    QPointer<QComboBox> guard(box);
    NewNetworkDialog create;
    create.run();
    QPointer<Network> created = create.network();
    if (!guard)
        return;
    refill(box, created ? created->name() : QString());
    if (created)
        EditNetworkDialog(created).run();
    // The edit may have renamed the profile.
    if (guard && created)
        refill(box, created->name());
}

void NetworkDelegate::manageProfiles(QComboBox *box)
{
    QPointer<QComboBox> guard(box);
    ManageNetworkDialog manage;
    manage.exec();
    if (guard)
        refill(box, manage.chosenName());
}

void NetworkDelegate::refill(QComboBox *box, const QString &name)
{
    Config *config = PageModel::config();
    const QStringList names = config ? config->networkNames() : QStringList();
    updateList(names);
    {
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(m_items);
        box->setCurrentIndex(-1);
    }
    const QString chosen = names.contains(name) ? name : (names.isEmpty() ? QString() : m_items.first());
    // Selecting reports the profile as the cell's new value, as a choice would.
    box->setCurrentIndex(chosen.isEmpty() ? -1 : box->findText(chosen));
}

/*
 * Runs the profile list and its buttons. Each action works on the configuration that is current at
 * that moment, looks the profile up by the name in the list and then calls refill(), so the list
 * follows the records. Closing with "&Done" stores the current name, which
 * NetworkDelegate::manageProfiles() puts into the cell.
 */
#include "managenetworkdialog.h"

#include "document/config.h"
#include "document/network.h"
#include "editnetworkdialog.h"
#include "networkprofiles.h"
#include "newnetworkdialog.h"
#include "pagekit/pagemodel.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

ManageNetworkDialog::ManageNetworkDialog() : m_networks(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Network Profile Manager"));
    m_networks->setObjectName(QStringLiteral("networks"));
    auto *row = new QHBoxLayout(this);
    row->addWidget(m_networks);
    auto *buttons = new QVBoxLayout;
    const struct
    {
        const char *text;
        void (ManageNetworkDialog::*action)();
    } actions[] = {{"&Create", &ManageNetworkDialog::createNew},
                   {"&Edit", &ManageNetworkDialog::editCurrent},
                   {"&Remove", &ManageNetworkDialog::removeCurrent}};
    for (const auto &action : actions) {
        auto *button = new QPushButton(QLatin1String(action.text), this);
        // Push buttons in a dialog are auto-default, so Enter would press the focused one; this
        // leaves Enter to "&Done".
        button->setAutoDefault(false);
        connect(button, &QPushButton::released, this, action.action);
        buttons->addWidget(button);
    }
    auto *done = new QPushButton(QStringLiteral("&Done"), this);
    done->setDefault(true);
    connect(done, &QPushButton::released, this, &QDialog::accept);
    buttons->addWidget(done);
    buttons->addStretch();
    row->addLayout(buttons);
    connect(this, &QDialog::accepted, this, &ManageNetworkDialog::onAccept);
    refill();
}

void ManageNetworkDialog::refill(const QString &current)
{
    Config *config = PageModel::config();
    QStringList names = config ? config->networkNames() : QStringList();
    names.sort(Qt::CaseSensitive);
    // Deletes the items, so a name has to be copied out of the list before this call.
    m_networks->clear();
    m_networks->addItems(names);
    // Case counts: "ward" does not select "Ward". If nothing matches, no row is made current.
    const QList<QListWidgetItem *> found = m_networks->findItems(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!current.isEmpty() && !found.isEmpty())
        m_networks->setCurrentItem(found.first());
}

void ManageNetworkDialog::createNew()
{
    NewNetworkDialog create;
    create.run();
    // Guarded, because the profile could be deleted while the edit dialog below is open.
    QPointer<Network> created = create.network();
    // Shows the new profile in the list behind the edit dialog; the second refill is needed
    // because that dialog may rename it.
    refill(created ? created->name() : QString());
    if (created) {
        EditNetworkDialog(created).run();
        refill(created ? created->name() : QString());
    }
}

void ManageNetworkDialog::editCurrent()
{
    Config *config = PageModel::config();
    QListWidgetItem *current = m_networks->currentItem();
    QPointer<Network> network = current && config ? config->network(current->text()) : nullptr;
    if (!network)
        return;
    EditNetworkDialog(network).run();
    // The name is read again after the dialog, as it may have changed, or the profile may be gone.
    refill(network ? network->name() : QString());
}

void ManageNetworkDialog::removeCurrent()
{
    Config *config = PageModel::config();
    QListWidgetItem *current = m_networks->currentItem();
    if (!current || !config)
        return;
    // A false result means nothing was removed; the list is refilled in both cases.
    if (!config->removeNetwork(config->network(current->text())))
        QMessageBox::critical(this, QStringLiteral("Sitrova"),
                              QStringLiteral("Unable to remove a Network Profile that is currently in use."),
                              QMessageBox::Ok);
    refill();
}

void ManageNetworkDialog::onAccept()
{
    // With no current row the name stays empty, and NetworkDelegate::refill() falls back to the
    // first profile.
    if (QListWidgetItem *current = m_networks->currentItem())
        m_chosenName = current->text();
}

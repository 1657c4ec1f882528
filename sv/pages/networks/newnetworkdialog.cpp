/*
 * Offers a generated name and a profile to copy from, and on accept creates the new profile in the
 * current configuration. createForm() makes the fields when the dialog first runs; accepted()
 * leads through onAccept() to applyForm(), which reads them and stores the result for network().
 */
#include "newnetworkdialog.h"

#include "document/config.h"
#include "document/network.h"
#include "networknamelineedit.h"
#include "networkprofiles.h"
#include "pagekit/pagemodel.h"

#include <QComboBox>
#include <QFormLayout>

NewNetworkDialog::NewNetworkDialog()
    : NetworkDialog(QStringLiteral("Create Network Profile"), QStringLiteral("C&reate"))
{
    connect(this, &QDialog::accepted, this, &NewNetworkDialog::onAccept);
}

QLayout *NewNetworkDialog::createForm()
{
    Config *config = PageModel::config();
    auto *form = new QFormLayout;
    m_name = new NetworkNameLineEdit(NetworkProfiles::generatedName(config), this);
    m_name->setObjectName(QStringLiteral("nameField"));
    connect(m_name, &NetworkNameLineEdit::nameValidityChanged, this, &NetworkDialog::canAccept);
    form->addRow(QStringLiteral("Name:"), m_name);
    m_source = new QComboBox(this);
    m_source->setObjectName(QStringLiteral("sourceField"));
    // Must stay at index 0, because applyForm() takes only later entries as a source: index 2 is
    // the second profile.
    m_source->addItem(NetworkProfiles::noneEntry());
    if (config)
        m_source->addItems(config->networkNames());
    form->addRow(QStringLiteral("Copy from:"), m_source);
    return form;
}

void NewNetworkDialog::applyForm()
{
    Config *config = PageModel::config();
    // The dialog still closes as accepted here, so network() can be null after an accept.
    if (!config)
        return;
    // "<None>" names no profile, unless one is called that.
    Network *source = m_source->currentIndex() > 0 ? config->network(m_source->currentText()) : nullptr;
    m_network = config->createNetwork(source);
    m_network->setName(m_name->text());
}

void NewNetworkDialog::onAccept()
{
    applyForm();
}

/*
 * Builds the form for one network profile and writes it back when the dialog is accepted.
 * createForm() copies the profile's values into the fields and has to run before applyForm(),
 * which reads them through the pointers set there. Until then the profile stays untouched, so a
 * cancelled dialog changes nothing. The accepted signal leads through onAccept() to applyForm().
 */
#include "editnetworkdialog.h"

#include "addressingwidget.h"
#include "document/config.h"
#include "document/network.h"
#include "networknamelineedit.h"
#include "networkprofiles.h"
#include "securitywidget.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

EditNetworkDialog::EditNetworkDialog(Network *network)
    : NetworkDialog(QStringLiteral("Edit Network Profile"), QStringLiteral("&Update")), m_network(network)
{
    setMinimumSize(563, 370);
    resize(563, 370);
    connect(this, &QDialog::accepted, this, &EditNetworkDialog::onAccept);
}

QLayout *EditNetworkDialog::createForm()
{
    // Stands in for a profile that is gone, so the form can still be built. The fields take over
    // the values, so nothing refers to it after the return.
    Network empty;
    const Network &shown = m_network ? *m_network : empty;
    auto *grid = new QGridLayout;

    auto *names = new QWidget(this);
    auto *nameForm = new QFormLayout(names);
    m_name = new NetworkNameLineEdit(shown.name(), names);
    m_name->setObjectName(QStringLiteral("nameField"));
    connect(m_name, &NetworkNameLineEdit::nameValidityChanged, this, &NetworkDialog::canAccept);
    nameForm->addRow(QStringLiteral("Profile name:"), m_name);
    m_ssid = new QLineEdit(shown.ssid(), names);
    m_ssid->setObjectName(QStringLiteral("ssidField"));
    nameForm->addRow(QStringLiteral("Network name (SSID):"), m_ssid);
    grid->addWidget(names, 0, 0);

    m_addressing = new AddressingWidget(this);
    m_addressing->setObjectName(QStringLiteral("addressingWidget"));
    m_addressing->setAddressing(shown.addressing());
    grid->addWidget(m_addressing, 1, 0);

    auto *webAuth = new QGroupBox(QStringLiteral("WebAuth"), this);
    auto *webAuthForm = new QFormLayout(webAuth);
    m_webAuthUser = new QLineEdit(shown.webAuthName(), webAuth);
    m_webAuthUser->setObjectName(QStringLiteral("webAuthUserField"));
    webAuthForm->addRow(QStringLiteral("User name:"), m_webAuthUser);
    m_webAuthPassword = new QLineEdit(shown.webAuthPassword(), webAuth);
    m_webAuthPassword->setObjectName(QStringLiteral("webAuthPasswordField"));
    m_webAuthPassword->setEchoMode(QLineEdit::Password);
    webAuthForm->addRow(QStringLiteral("Password:"), m_webAuthPassword);
    grid->addWidget(webAuth, 2, 0);

    m_security = new SecurityWidget(this);
    m_security->setObjectName(QStringLiteral("securityWidget"));
    m_security->setSecurity(shown.security());
    // Spans the three rows of the left column: names, addressing and WebAuth.
    grid->addWidget(m_security, 0, 1, 3, 1);
    return grid;
}

void EditNetworkDialog::applyForm()
{
    // The QPointer turns null if the profile was deleted while the dialog was open.
    if (!m_network)
        return;
    // Kept before setName() overwrites it; the rows that use the profile can only be found by the
    // old name.
    const QString oldName = m_network->name();
    m_network->setName(m_name->text());
    m_network->setSsid(m_ssid->text());
    m_network->setWebAuthName(m_webAuthUser->text());
    m_network->setWebAuthPassword(m_webAuthPassword->text());
    m_network->setAddressing(m_addressing->addressing());
    m_network->setSecurity(m_security->security());
    // Passes the name the profile now has, read back from it, so that rows and profile agree.
    NetworkProfiles::renameReferences(qobject_cast<Config *>(m_network->parent()), oldName, m_network->name());
}

void EditNetworkDialog::onAccept()
{
    applyForm();
}

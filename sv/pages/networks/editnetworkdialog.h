#pragma once

#include "networkdialog.h"

#include <QPointer>

class AddressingWidget;
class Network;
class NetworkNameLineEdit;
class QLineEdit;
class SecurityWidget;

// Edits every setting of one network profile: name, SSID, addressing, web
// authentication and security.
class EditNetworkDialog : public NetworkDialog
{
    Q_OBJECT
public:
    explicit EditNetworkDialog(Network *network);

    // None once the profile has been deleted.
    Network *network() const { return m_network; }

protected:
    QLayout *createForm() override;
    // A new name is carried into the ecosystem rows that use the profile.
    void applyForm() override;

private slots:
    void onAccept();

private:
    QPointer<Network> m_network;
    NetworkNameLineEdit *m_name = nullptr;
    QLineEdit *m_ssid = nullptr;
    AddressingWidget *m_addressing = nullptr;
    QLineEdit *m_webAuthUser = nullptr;
    QLineEdit *m_webAuthPassword = nullptr;
    SecurityWidget *m_security = nullptr;
};

#pragma once

#include "networkdialog.h"

class Network;
class NetworkNameLineEdit;
class QComboBox;

// Creates a network profile under a generated name, empty or copied from another.
class NewNetworkDialog : public NetworkDialog
{
    Q_OBJECT
public:
    NewNetworkDialog();

    // The profile created on accept; none before or after a cancel.
    Network *network() const { return m_network; }

protected:
    QLayout *createForm() override;
    void applyForm() override;

private slots:
    void onAccept();

private:
    Network *m_network = nullptr;
    NetworkNameLineEdit *m_name = nullptr;
    QComboBox *m_source = nullptr;
};

#pragma once

#include "document/network.h"

#include <QLineEdit>
#include <QWidget>

// An IPv4 address typed as four groups of digits.
class AddressingField : public QLineEdit
{
public:
    explicit AddressingField(QWidget *parent = nullptr);

    // The address as typed; empty when no digit was typed (not "...").
    QString address() const;
    // A stored text the mask cannot show as it is is shown, and kept, unmasked.
    void setAddress(const QString &address);
};

// The "Addressing" group of a network profile: DHCP, or a static address, subnet
// mask and default gateway.
class AddressingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AddressingWidget(QWidget *parent = nullptr);

    AddressingData addressing() const;
    void setAddressing(const AddressingData &addressing);

signals:
    void staticIpEnabled(bool enabled);

private:
    AddressingField *field(const char *objectName) const;
};

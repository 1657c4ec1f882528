/*
 * Shows and reads back the addressing part of a network profile. setAddressing() fills the radio
 * buttons and the three fields, and addressing() collects them again; the widgets are found by
 * object name, so the names given in the constructor and those used later have to agree. The
 * "Static" button drives staticIpEnabled, which in turn enables the address group.
 */
#include "addressingwidget.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

static const char *const addressMask = "000.000.000.000";

AddressingField::AddressingField(QWidget *parent) : QLineEdit(parent)
{
    setInputMask(QLatin1String(addressMask));
    setMinimumWidth(96);
}

QString AddressingField::address() const
{
    const QString shown = text();
    // With the mask on, an untouched field reads "...": three dots in three characters, hence
    // empty. "10..." has three dots in five characters and is returned.
    if (!inputMask().isEmpty() && shown.count(QLatin1Char('.')) == shown.size())
        return QString();
    return shown;
}

void AddressingField::setAddress(const QString &address)
{
    // An earlier call may have taken the mask off.
    setInputMask(QLatin1String(addressMask));
    setText(address);
    if (this->address() != address) {
        setInputMask(QString());
        setText(address);
    }
}

AddressingWidget::AddressingWidget(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *group = new QGroupBox(QStringLiteral("Addressing"), this);
    outer->addWidget(group);
    auto *row = new QHBoxLayout(group);

    auto *choice = new QWidget(group);
    auto *choiceColumn = new QVBoxLayout(choice);
    auto *dhcp = new QRadioButton(QStringLiteral("DHCP"), choice);
    dhcp->setObjectName(QStringLiteral("dhcpField"));
    dhcp->setChecked(true);
    auto *isStatic = new QRadioButton(QStringLiteral("Static"), choice);
    isStatic->setObjectName(QStringLiteral("isStaticField"));
    connect(isStatic, &QRadioButton::toggled, this, &AddressingWidget::staticIpEnabled);
    choiceColumn->addWidget(dhcp);
    choiceColumn->addWidget(isStatic);
    choiceColumn->addStretch();
    row->addWidget(choice);

    auto *addresses = new QGroupBox(QStringLiteral("Specify starting IPv4 address"), group);
    addresses->setObjectName(QStringLiteral("staticAddressGroup"));
    // Matches the DHCP button checked above, as no toggled signal arrives until the choice
    // changes.
    addresses->setEnabled(false);
    connect(this, &AddressingWidget::staticIpEnabled, addresses, &QWidget::setEnabled);
    auto *form = new QFormLayout(addresses);
    const struct
    {
        const char *label;
        const char *name;
    } fields[] = {{"Address:", "ipv4AddressField"},
                  {"Subnet mask:", "subnetMaskField"},
                  {"Default gateway:", "defaultGatewayField"}};
    for (const auto &entry : fields) {
        auto *field = new AddressingField(addresses);
        field->setObjectName(QLatin1String(entry.name));
        form->addRow(QLatin1String(entry.label), field);
    }
    row->addWidget(addresses);
}

AddressingField *AddressingWidget::field(const char *objectName) const
{
    // AddressingField has no Q_OBJECT, so findChild() can only look for the QLineEdit. The cast
    // holds for the three names set in the constructor.
    return static_cast<AddressingField *>(findChild<QLineEdit *>(QLatin1String(objectName)));
}

AddressingData AddressingWidget::addressing() const
{
    AddressingData data;
    data.isStatic = findChild<QRadioButton *>(QStringLiteral("isStaticField"))->isChecked();
    // Read under DHCP too, so typed addresses are not lost.
    data.ipv4Address = field("ipv4AddressField")->address();
    data.subnetMask = field("subnetMaskField")->address();
    data.defaultGateway = field("defaultGatewayField")->address();
    return data;
}

void AddressingWidget::setAddressing(const AddressingData &addressing)
{
    auto *isStatic = findChild<QRadioButton *>(QStringLiteral("isStaticField"));
    // Buttons with one parent exclude each other, and unchecking the checked one has no effect;
    // the other has to be checked instead.
    if (addressing.isStatic)
        isStatic->setChecked(true);
    else
        findChild<QRadioButton *>(QStringLiteral("dhcpField"))->setChecked(true);
    field("ipv4AddressField")->setAddress(addressing.ipv4Address);
    field("subnetMaskField")->setAddress(addressing.subnetMask);
    field("defaultGatewayField")->setAddress(addressing.defaultGateway);
}

/*
 * Builds the form for a new device, swaps the contents of its lists as the radio buttons change,
 * and turns accepted entries into one addAgent() signal. The input widgets are not kept in
 * members: the constructor gives them object names and the other methods look them up again with
 * findChild(), so a name must be spelled the same in both places. The three toggle slots gather
 * the lists for their kind and hand them to showKind(). onAccept() checks the address first and
 * then the nickname, and closes the dialog only when both pass.
 */
#include "adddevicedialog.h"

#include "base/notice.h"
#include "document/config.h"
#include "document/devicerecord.h"
#include "document/hostport.h"
#include "document/project.h"
#include "pagekit/pagemodel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Order matters in these lists: after a refill the combo box selects the first entry, so "Agent"
// is the preset type.
const QStringList &serverTypes()
{
    static const QStringList types{QStringLiteral("Agent"), QStringLiteral("QN4807")};
    return types;
}

const QStringList &stationaryClientTypes()
{
    static const QStringList types{QStringLiteral("QT4807")};
    return types;
}

const QStringList &mobileTypes()
{
    static const QStringList types{QStringLiteral("Agent")};
    return types;
}

QLabel *namedLabel(const QString &text, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

} // namespace

// DeviceModel takes its choices for stationary client rows from here too, so the dialog and the
// table offer the same host types.
const QStringList &AddDeviceDialog::stationaryClientHostTypes()
{
    static const QStringList types{QStringLiteral("Generic")};
    return types;
}

AddDeviceDialog::AddDeviceDialog()
{
    setWindowTitle(QStringLiteral("Add Agent or Device"));
    // Passing the dialog as parent makes this its layout. Widgets added to it become children of
    // the dialog, which lets findChild() reach them, leaves their deletion to Qt and makes the
    // three radio buttons exclude each other.
    auto *grid = new QGridLayout(this);

    auto *kinds = new QHBoxLayout;
    auto *server = new QRadioButton(QStringLiteral("Stationary Server"));
    auto *client = new QRadioButton(QStringLiteral("Stationary Client"));
    auto *mobile = new QRadioButton(QStringLiteral("Mobile Client"));
    server->setObjectName(QStringLiteral("stationaryServerButton"));
    client->setObjectName(QStringLiteral("stationaryClientButton"));
    mobile->setObjectName(QStringLiteral("mobileClientButton"));
    kinds->addStretch();
    kinds->addWidget(server);
    kinds->addWidget(client);
    kinds->addWidget(mobile);
    kinds->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("Adding:")), 0, 0);
    grid->addLayout(kinds, 0, 1);

    auto *type = new QComboBox;
    type->setObjectName(QStringLiteral("typeComboBox"));
    type->addItems(serverTypes());
    grid->addWidget(namedLabel(QStringLiteral("Agent/Device Type:"), "typeLabel"), 1, 0);
    grid->addWidget(type, 1, 1);

    auto *nickname = new QLineEdit(QStringLiteral("My Agent"));
    nickname->setObjectName(QStringLiteral("nicknameLineEdit"));
    grid->addWidget(new QLabel(QStringLiteral("Nickname:")), 2, 0);
    grid->addWidget(nickname, 2, 1);

    auto *address = new QLineEdit(QStringLiteral("127.0.0.1"));
    address->setObjectName(QStringLiteral("addressLineEdit"));
    grid->addWidget(new QLabel(QStringLiteral("Address:")), 3, 0);
    grid->addWidget(address, 3, 1);

    auto *hostType = new QComboBox;
    hostType->setObjectName(QStringLiteral("hostTypeComboBox"));
    grid->addWidget(namedLabel(QStringLiteral("Host Type:"), "hostTypeLabel"), 4, 0);
    grid->addWidget(hostType, 4, 1);

    auto *endpoint = new QComboBox;
    endpoint->setObjectName(QStringLiteral("fixedEndpointComboBox"));
    endpoint->setEnabled(false);
    grid->addWidget(namedLabel(QStringLiteral("Stationary Server:"), "fixedAgentEndpointLabel"), 5, 0);
    grid->addWidget(endpoint, 5, 1);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 6, 0, 1, 2);

    connect(ok, &QPushButton::released, this, &AddDeviceDialog::onAccept);
    connect(cancel, &QPushButton::released, this, &QDialog::reject);
    connect(server, &QRadioButton::toggled, this, &AddDeviceDialog::onStationaryServerToggled);
    connect(client, &QRadioButton::toggled, this, &AddDeviceDialog::onStationaryClientToggled);
    connect(mobile, &QRadioButton::toggled, this, &AddDeviceDialog::onMobileClientToggled);
    // Comes after the connects so that the toggle runs onStationaryServerToggled(). Set earlier,
    // the host type box and the two labels would stay enabled with nothing to choose.
    server->setChecked(true);
}

void AddDeviceDialog::reset()
{
    findChild<QLineEdit *>(QStringLiteral("nicknameLineEdit"))->setText(QStringLiteral("My Agent"));
    findChild<QLineEdit *>(QStringLiteral("addressLineEdit"))->clear();
    findChild<QRadioButton *>(QStringLiteral("stationaryServerButton"))->setChecked(true);
    // setChecked() emits nothing if the button was already on, so the lists are rebuilt by a
    // direct call. Coming from another kind they are filled twice, with the same result.
    onStationaryServerToggled(true);
}

void AddDeviceDialog::showKind(const QStringList &types, const QStringList &hostTypes, const QStringList &servers,
                               bool choices)
{
    auto *type = findChild<QComboBox *>(QStringLiteral("typeComboBox"));
    auto *hostType = findChild<QComboBox *>(QStringLiteral("hostTypeComboBox"));
    auto *endpoint = findChild<QComboBox *>(QStringLiteral("fixedEndpointComboBox"));
    // addItems() appends, so each list is emptied first. With empty lists, as for a stationary
    // server, currentText() later yields an empty host type and server.
    type->clear();
    type->addItems(types);
    hostType->clear();
    hostType->addItems(hostTypes);
    endpoint->clear();
    endpoint->addItems(servers);
    for (QWidget *widget : QList<QWidget *>{hostType, endpoint, findChild<QLabel *>(QStringLiteral("hostTypeLabel")),
                                            findChild<QLabel *>(QStringLiteral("fixedAgentEndpointLabel"))})
        widget->setEnabled(choices);
}

void AddDeviceDialog::onStationaryServerToggled(bool checked)
{
    // A switch of kind toggles two buttons, one off and one on. Only the one going on may fill the
    // lists.
    if (checked)
        showKind(serverTypes(), {}, {}, false);
}

void AddDeviceDialog::onStationaryClientToggled(bool checked)
{
    if (!checked)
        return;
    QStringList servers;
    if (Project *project = PageModel::project()) {
        for (DeviceRecord *record : project->stationaryDevices()) {
            const QStringList capabilities = record->property("capabilities").toStringList();
            // Only servers that report the "ecosystem" capability can be chosen for a stationary
            // client. With no project or no such server the list stays empty.
            if (capabilities.contains(QStringLiteral("ecosystem")))
                servers << record->alias();
        }
    }
    showKind(stationaryClientTypes(), stationaryClientHostTypes(), servers, true);
}

void AddDeviceDialog::onMobileClientToggled(bool checked)
{
    if (!checked)
        return;
    QStringList hostTypes;
    // This entry comes first and is therefore preselected, so a mobile client can be added even
    // when the project has no stationary server.
    QStringList servers{QStringLiteral("<WiFi scan only>")};
    if (Project *project = PageModel::project()) {
        if (Config *config = project->firstConfig())
            hostTypes = config->hostTypes();
        for (DeviceRecord *record : project->stationaryDevices())
            servers << record->alias();
    }
    showKind(mobileTypes(), hostTypes, servers, true);
}

// A failed check returns before accept(), so the dialog stays open with the entries as typed.
void AddDeviceDialog::onAccept()
{
    const QString addressText = findChild<QLineEdit *>(QStringLiteral("addressLineEdit"))->text();
    if (addressText.isEmpty()) {
        StrongError() << "Please enter the address.";
        return;
    }
    const HostPort address = HostPort::parse(addressText);
    if (!address.ok) {
        StrongError() << address.error;
        return;
    }
    const QString typeText = findChild<QComboBox *>(QStringLiteral("typeComboBox"))->currentText();
    QString port = address.port;
    if (port.isEmpty())
        port = typeText.contains(QLatin1String("QT4807")) ? QStringLiteral("5000") : QStringLiteral("18100");

    const QString nickname = findChild<QLineEdit *>(QStringLiteral("nicknameLineEdit"))->text();
    if (Project *project = PageModel::project()) {
        for (DeviceRecord *record : project->devices()) {
            // The name is compared with devices of all kinds and without regard to case, so "my
            // agent" clashes with "My Agent". With no project there is nothing to compare.
            if (record->alias().compare(nickname, Qt::CaseInsensitive) == 0) {
                StrongError() << "Device name '" << nickname << "' already used. Please use a different one.";
                return;
            }
        }
    }

    // "Agent" is in both the server and the mobile list, so the radio button decides whether it
    // leaves as "Stationary" or "Mobile". The other types name their kind themselves and pass
    // unchanged.
    QString type = typeText;
    if (typeText == QLatin1String("Agent")) {
        const bool mobile = findChild<QRadioButton *>(QStringLiteral("mobileClientButton"))->isChecked();
        type = mobile ? QStringLiteral("Mobile") : QStringLiteral("Stationary");
    }
    emit addAgent(type, nickname, address.host, port,
                  findChild<QComboBox *>(QStringLiteral("hostTypeComboBox"))->currentText(),
                  findChild<QComboBox *>(QStringLiteral("fixedEndpointComboBox"))->currentText());
    accept();
}

/*
 * Adds devices from the dialog or from endpoint lists signalled by the RepoBridge, and removes the
 * selected one. Both ways of adding meet in the addAgent overload with arguments, which checks the
 * role's limit, creates the record in the project, fills it and hands it to the model for a row.
 * Endpoint lists first pass through addEndpoints, which gives their entries unused names. Removal
 * is refused here while other devices or the assessment need the device; otherwise it goes through
 * the tree to the model.
 */
#include "devicewindow.h"

#include "adddevicedialog.h"
#include "devicemodel.h"
#include "devicetreeview.h"

#include "app/devicebridge.h"
#include "app/repobridge.h"
#include "base/notice.h"
#include "document/project.h"
#include "document/recordlimits.h"
#include "pagekit/pagemodel.h"
#include "pagekit/themeicon.h"

#include <QDockWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Any text not named here becomes Ecosystem. "QT4807", which addSitrovaWifis passes, takes that
// path, while the similar "QN4807" is Stationary, so a misspelt type gives an Ecosystem device and
// no error.
DeviceRecord::Role roleOf(const QString &type)
{
    if (type == QLatin1String("Stationary") || type == QLatin1String("QN4807"))
        return DeviceRecord::Stationary;
    if (type == QLatin1String("Mobile"))
        return DeviceRecord::Survey;
    return DeviceRecord::Ecosystem;
}

QToolButton *dockButton(const QString &text, const QString &icon, const char *objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setText(text);
    button->setIcon(themeIcon(icon));
    button->setAutoRaise(true);
    button->setIconSize(QSize(48, 48));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Starts from the parent's font so that family and size match, and resets only the weight.
    QFont font = parent->font();
    font.setWeight(QFont::Normal);
    button->setFont(font);
    button->setFixedWidth(168);
    return button;
}

} // namespace

DeviceWindow::DeviceWindow()
    : ModeWindow(QStringLiteral("Devices")), m_dialog(new AddDeviceDialog), m_model(new DeviceModel(this)),
      m_view(new DeviceTreeView(m_model, this))
{
    // The dialog is created without a parent and adopted here, so it is deleted with the window.
    // The flags are passed along because setParent without them would clear the window flags and
    // turn the dialog into an embedded child widget.
    m_dialog->setParent(this, m_dialog->windowFlags());
    connect(m_dialog, &AddDeviceDialog::addAgent, this,
            QOverload<const QString &, const QString &, const QString &, const QString &, const QString &,
                      const QString &>::of(&DeviceWindow::addAgent));

    auto *dock = new QDockWidget(QStringLiteral("Agents & Devices"), this);
    dock->setObjectName(QStringLiteral("devicesDock"));
    // Movable alone means the dock can be neither closed nor floated, so the two buttons stay
    // reachable.
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto *buttons = new QWidget(dock);
    auto *column = new QVBoxLayout(buttons);
    QToolButton *add = dockButton(QStringLiteral("Add Device"), QStringLiteral("list-add"), "addAgentButton", buttons);
    QToolButton *remove =
        dockButton(QStringLiteral("Remove Device"), QStringLiteral("list-remove"), "delAgentButton", buttons);
    column->addWidget(add);
    column->addWidget(remove);
    column->addStretch();
    dock->setWidget(buttons);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    // addAgent is overloaded, so QOverload picks the version: without arguments for the button,
    // with six strings for the dialog.
    connect(add, &QToolButton::released, this, QOverload<>::of(&DeviceWindow::addAgent));
    connect(remove, &QToolButton::released, this, &DeviceWindow::deleteAgent);

    setCentralWidget(m_view);
    connect(m_view, &DeviceTreeView::duplicateDeviceName, this, &DeviceWindow::onDuplicateDeviceName);

    // The bridge is looked up once, here; without one at this point the window adds devices only
    // through the dialog.
    if (RepoBridge *repo = PageModel::repoBridge()) {
        connect(repo, &RepoBridge::createFixedDeviceFromEndpt, this, &DeviceWindow::addStationaryAgents);
        connect(repo, &RepoBridge::createMobileDeviceFromEndpt, this, &DeviceWindow::addSurveyAgents);
        connect(repo, &RepoBridge::createEcosystemDeviceFromEndpt, this, &DeviceWindow::addSitrovaWifis);
    }
}

void DeviceWindow::onDuplicateDeviceName(const QString &name)
{
    // Reached when a name typed in the tree is refused. Imported names do not come here, as
    // addEndpoints picks a free one.
    StrongError() << "Device name '" << name << "' already used. Please use a different one.";
}

void DeviceWindow::addStationaryAgents(const EndptArxEntryValues &list)
{
    addEndpoints(QStringLiteral("Stationary"), list);
}

void DeviceWindow::addSurveyAgents(const EndptArxEntryValues &list)
{
    addEndpoints(QStringLiteral("Mobile"), list);
}

void DeviceWindow::addSitrovaWifis(const EndptArxEntryValues &list)
{
    addEndpoints(QStringLiteral("QT4807"), list);
}

// Devices pair by name, so an imported name must be as unique as a typed one (case aside).
static bool deviceNameTaken(const Project *project, const QString &name)
{
    // Without a project the list is empty and every name counts as free.
    for (DeviceRecord *record : project ? project->devices() : DeviceRecordList()) {
        if (record->alias().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Agents on one machine register under its one host name: a taken name gets the first
// free "name (n)" rather than losing the endpoint, the name cut so that it stays within
// what the name editor takes.
static QString freeDeviceName(const Project *project, const QString &name)
{
    QString free = name;
    // Counting starts at 2 because the bare name stands for the first device: with "host" and
    // "host (2)" taken, the result is "host (3)". The suffix is measured on each pass, since "
    // (10)" is one character longer than " (9)".
    for (int n = 2; deviceNameTaken(project, free); ++n) {
        const QString number = QStringLiteral(" (%1)").arg(n);
        free = name.left(maxDeviceNameLength - number.size()) + number;
    }
    return free;
}

void DeviceWindow::addEndpoints(const QString &type, const EndptArxEntryValues &list)
{
    Project *project = PageModel::project();
    for (const EndptArxEntry &entry : list) {
        const QString tag = entry.bindingTag();
        // The name is chosen inside the loop, after the entries before it were added, so two
        // entries tagged "host" become "host" and "host (2)".
        const QString name = freeDeviceName(project, tag);
        const EndptAddrPort pair = entry.publicAddrPort();
        addAgent(type, name, pair.address().toString(), QString::number(pair.port()), QString(), QString());
        // The name was free before addAgent, so finding it taken now shows that the device was
        // really added. When addAgent refuses, for example at the role's limit, no renaming is
        // reported.
        if (name != tag && deviceNameTaken(project, name))
            Warning() << "Device name '" << tag << "' already used: the agent at " << pair.address().toString()
                      << ":" << pair.port() << " was added as '" << name << "'.";
    }
}

void DeviceWindow::addAgent(const QString &type, const QString &nickname, const QString &address,
                            const QString &port, const QString &hostType, const QString &fixedEndpoint)
{
    Project *project = PageModel::project();
    if (!project)
        return;
    const DeviceRecord::Role role = roleOf(type);
    const DeviceRoleLimit kind = deviceRoleLimit(role);
    // Checked before createDevice, so a refused device leaves no record in the project. With a
    // limit of 4, the fourth device is accepted at size 3 and the fifth refused at size 4.
    if (m_model->devicesByRole(role).size() >= kind.limit) {
        StrongError() << "The maximum number of " << kind.text << " supported is " << kind.limit << ".";
        return;
    }
    QString server = fixedEndpoint;
    const DeviceRecordList stationary = project->stationaryDevices();
    // Without a chosen server, a device that is not stationary gets the project's first stationary
    // device as its candidate.
    if (server.isEmpty() && role != DeviceRecord::Stationary && !stationary.isEmpty())
        server = stationary.first()->alias();

    auto *bridge = qobject_cast<DeviceBridge *>(project->createDevice());
    if (!bridge)
        return;
    bridge->setRole(role);
    bridge->setAlias(nickname);
    bridge->setAddress(address);
    bridge->setService(port);
    bridge->setProfile(hostType);
    if (!server.isEmpty()) {
        for (DeviceBridge *candidate : m_model->devicesByRole(DeviceRecord::Stationary)) {
            if (candidate->alias() != server)
                continue;
            // A mobile device takes any stationary device as its server, an ecosystem device only
            // one with the ecosystem capability. If the match does not qualify, the device is
            // still added, without a server, and no other candidate is tried.
            if (role == DeviceRecord::Survey
                || (role == DeviceRecord::Ecosystem && candidate->hasEcosystemCapability()))
                bridge->setAssociatedDevice(candidate);
            break;
        }
    }
    // Comes last, so that role, name, address and server are set when the model makes the row.
    m_model->addDevice(bridge);
}

void DeviceWindow::addAgent()
{
    // The same dialog is used each time, so it is reset before it is shown. Its result arrives
    // through the addAgent signal connected in the constructor, not through the return value of
    // exec.
    m_dialog->reset();
    m_dialog->exec();
}

void DeviceWindow::deleteAgent()
{
    const QModelIndex current = m_view->currentIndex();
    DeviceBridge *bridge = m_view->bridgeAt(current);
    if (!bridge)
        return;
    // Other rows refer to this agent as their server, so it has to be released from all of them
    // before it can go.
    if (bridge->role() == DeviceRecord::Stationary && m_view->isUsedAsServer(bridge)) {
        Warning() << "The Agent '" << bridge->alias()
                  << "' is currently associated with one or more Mobile Agent(s). Unable to remove it.";
        return;
    }
    // The last mobile device is kept; a count of 1 means that the selected one is it.
    if (bridge->role() == DeviceRecord::Survey && m_model->devicesByRole(DeviceRecord::Survey).size() == 1) {
        Warning() << "Failed to remove Agent. At least one Agent is required to run the assessment.";
        return;
    }
    m_view->removeSelected();
}

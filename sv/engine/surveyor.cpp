#include "surveyor.h"

#include "client.h"
#include "device.h"
#include "manager.h"
#include "surveylists.h"

#include "agentproto/parallelcommand.h"
#include "agentproto/sequentialcommand.h"
#include "base/notice.h"
#include "base/trace.h"

#include <QNetworkInterface>

static int traceLevel = 1;

Surveyor::Surveyor(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("surveyor"));
    qRegisterMetaType<SurveyStart>();
}

void Surveyor::setRoot(Command *root)
{
    if (m_root) {
        disconnect(m_root, &Command::finished, this, &Surveyor::measured);
        disconnect(m_root, &Command::finished, this, &Surveyor::onFinished);
        m_root->deleteLater();
        m_root = nullptr;
    }
    if (!root)
        return;
    m_root = root;
    root->setParent(this);
    connect(root, &Command::finished, this, &Surveyor::measured);
    connect(root, &Command::finished, this, &Surveyor::onFinished);
}

void Surveyor::start(const SurveyStart &start)
{
    Command *root = m_planBuilder ? m_planBuilder(start, this) : nullptr;
    if (root)
        setRoot(root);
    const bool success = checkStart(start);
    // A refused assessment keeps no plan: nothing of it may run or abort later.
    if (!success)
        setRoot(nullptr);
    emit started(success);
}

bool Surveyor::checkStart(const SurveyStart &start)
{
    const SurveyLists lists = m_manager ? m_manager->surveyLists() : SurveyLists();
    if (!lists.firstSurvey()) {
        StrongError() << "Failed to start assessment -- no Mobile Agents are connected.";
        return false;
    }

    bool notConnected = false;
    bool noFixedAgent = false;
    for (Client *client : lists.surveyPerDevice()) {
        if (client->type() != AmbClient::Wireless)
            continue;
        const QString name = client->displayName();
        if (client->l3Status() != AmbClient::Connected) {
            QString text = name
                + " has not detected a wireless connection, therefore the assessment will only run a "
                  "Passive WiFi scan. ";
            if (lists.firstStationary())
                text += "To run application traffic, disconnect and reconnect " + name
                    + " in the Agents & Devices screen.";
            else
                text += "To run an Active WiFi scan, connect to a wireless network, then disconnect and "
                        "reconnect "
                    + name
                    + " in the Agents & Devices screen. If you wish to run application traffic, please "
                      "connect the Stationary Server in the Agents & Devices screen.";
            StrongWarning(QStringLiteral("Surveyor/LocalhostNotConnectedWarning")) << text;
            notConnected = true;
        } else {
            Device *device = client->device();
            if (device && !device->associatedDevice())
                noFixedAgent = true;
        }
    }

    if (!m_root) {
        StrongError() << "Failed to start assessment - Active WiFi scan selected, but no agents which are "
                         "capable of providing RF Signal data are connected. Connect a different mobile "
                         "agent to run an Active WiFi scan. If you wish to run application traffic, please "
                         "connect the Stationary Server in the Agents & Devices screen.";
        return false;
    }

    auto *parallel = qobject_cast<ParallelCommand *>(m_root);
    const bool isPlan = parallel && !parallel->children().isEmpty()
        && qobject_cast<SequentialCommand *>(parallel->children().first());
    if (!notConnected && isPlan && !testSvConnection())
        return false;

    if (noFixedAgent)
        StrongWarning(QStringLiteral("Surveyor/NoFixedAgentWarning"))
            << "Assessment will only run Active WiFi scan. If you wish to run application traffic, please "
               "connect the Stationary Server in the Agents & Devices screen.";

    if (lists.firstConnectedStationary() && start.defaultTrafficSlas)
        StrongWarning(QStringLiteral("Surveyor/DefaultSlaWarning"))
            << "Default application SLAs are set for 802.11n 20 MHz networks. If you wish to change them, "
               "please click on the \"Advanced\" button and proceed to the \"Application SLAs\" to change "
               "the settings.";
    return true;
}

bool Surveyor::testSvConnection()
{
    QList<QHostAddress> addresses;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsUp)) {
            for (const QNetworkAddressEntry &entry : interface.addressEntries())
                addresses << entry.ip();
        }
    }
    return testSvConnection(addresses);
}

// Only 127.0.0.1 itself is no network: an agent may well sit on another loopback address.
bool Surveyor::testSvConnection(const QList<QHostAddress> &upAddresses)
{
    QStringList found;
    for (const QHostAddress &address : upAddresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress(QHostAddress::LocalHost))
            found << address.toString();
    }
    for (const QString &address : qAsConst(found))
        SV_TRACE_DEBUG << "testSvConnection" << "localhost IPv4 address: " << address;
    if (found.isEmpty()) {
        StrongError() << "Sitrova application has not detected a "
                      << "connection to any network.  Please connect to a network "
                      << "before continuing with this assessment.";
        return false;
    }
    return true;
}

void Surveyor::measure(int index)
{
    SV_TRACE_DEBUG << objectName() << "measure" << index;
    if (!m_root) {
        emit measured();
        return;
    }
    m_root->reset();
    m_root->setIndex(index);
    m_root->execute();
}

void Surveyor::onDeviceDestroyed()
{
    if (!m_root)
        return;
    Error() << "Sitrova has detected that one of the device used in\n"
               "the assessment is disconnected. Aborting current assessment.";
    cancelMeasurement();
}

void Surveyor::cancelMeasurement()
{
    if (m_root)
        m_root->abort(QString());
}

void Surveyor::finish()
{
    if (m_manager) {
        for (Device *device : m_manager->devices())
            if (device->isPartial())
                device->detach();
    }
    setRoot(nullptr);
    emit finished();
}

void Surveyor::onFinished()
{
    Completed() << "Completed assessment measurement cycle.";
}

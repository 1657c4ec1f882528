#pragma once

#include <QDialog>

// The modal dialog of "Add Device": what kind of device is added (stationary server,
// stationary client, mobile client), its type, nickname, address, host type and
// stationary server. It creates nothing: accepted entries leave as addAgent().
class AddDeviceDialog : public QDialog
{
    Q_OBJECT
public:
    AddDeviceDialog();

    // The host types a stationary client (a QT4807 test device) may have.
    static const QStringList &stationaryClientHostTypes();

    // Back to a stationary server named "My Agent" with no address, lists rebuilt.
    void reset();

signals:
    void addAgent(const QString &type, const QString &nickname, const QString &address, const QString &port,
                  const QString &hostType, const QString &fixedEndpoint);

private slots:
    void onAccept();
    void onStationaryServerToggled(bool checked);
    void onStationaryClientToggled(bool checked);
    void onMobileClientToggled(bool checked);

private:
    // Refills the type list and sets the host type and server choices of a kind.
    void showKind(const QStringList &types, const QStringList &hostTypes, const QStringList &servers, bool choices);
};

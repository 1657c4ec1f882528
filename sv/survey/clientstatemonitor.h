#pragma once

#include <QObject>
#include <QSet>

class Client;
class Station;

// Collects the survey interfaces while a plan is built and hands the assessment one
// Station record per interface when the build is complete.
class ClientStateMonitor : public QObject
{
    Q_OBJECT
public:
    explicit ClientStateMonitor(QObject *parent = nullptr);

    void addClient(Client *client);

signals:
    // The receiver takes the record.
    void addStation(Station *station);

public slots:
    // One record per remembered interface still alive; the set is kept.
    void addStations();

private:
    QSet<Client *> m_clients;
};

/*
 * Holds the last client state decoded for an interface and hands it out whole or as its change
 * values, both from the same record.
 */
#pragma once

#include "ambclientstaterequest.h"
#include "interfacequerycommand.h"

// Fetches an interface's recent state changes (control word 0x25).
class IfChangeInfoCommand : public InterfaceQueryCommand
{
    Q_OBJECT
    Q_PROPERTY(AmbClientState ifChangeInfo READ ifChangeInfo)
    Q_PROPERTY(IfChangeValues ifChangeValues READ ifChangeValues)

public:
    explicit IfChangeInfoCommand(QObject *parent = nullptr);

    AmbClientState ifChangeInfo() const { return m_record; }
    IfChangeValues ifChangeValues() const { return m_record.ifChangeValues(); }

private slots:
    void decoded(const AmbClientState &state);

protected:
    AmbRequest *prepareRequest() override;

private:
    // Null until the first execution; owned by this command.
    AmbClientStateRequest *m_request = nullptr;
    // Default-constructed until an answer is decoded; a failed query does not touch it.
    AmbClientState m_record;
};

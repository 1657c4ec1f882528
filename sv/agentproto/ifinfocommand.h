/*
 * Keeps the last client record decoded, which callers read once the command has finished.
 */
#pragma once

#include "ambclientrequest.h"
#include "interfacequerycommand.h"

// Fetches an interface's AmbClient (control word 0x24).
class IfInfoCommand : public InterfaceQueryCommand
{
    Q_OBJECT
    Q_PROPERTY(AmbClient ifInfo READ ifInfo)

public:
    explicit IfInfoCommand(QObject *parent = nullptr);

    AmbClient ifInfo() const { return m_record; }

private slots:
    void decoded(const AmbClient &client);

protected:
    AmbRequest *prepareRequest() override;

private:
    // Null until the first execution; owned by this command.
    AmbClientRequest *m_request = nullptr;
    // Changed only by a decoded answer.
    AmbClient m_record;
};

#pragma once

#include "amboidrequest.h"
#include "interfacequerycommand.h"

// Fetches the value of one driver OID of an interface (control word 0x26).
class OidInfoCommand : public InterfaceQueryCommand
{
    Q_OBJECT
    Q_PROPERTY(AmbOid oidInfo READ oidInfo)

public:
    explicit OidInfoCommand(QObject *parent = nullptr);

    AmbOid oidInfo() const { return m_record; }
    // The raw value bytes of the last answer.
    QByteArray oidValue() const { return m_record.oid(); }

    quint32 code() const { return m_code; }
    // Taken by the next execution, whatever the state.
    void setCode(quint32 code) { m_code = code; }

private slots:
    void decoded(const AmbOid &oid);

protected:
    AmbRequest *prepareRequest() override;

private:
    AmbOidRequest *m_request = nullptr;
    AmbOid m_record;
    quint32 m_code = 0;
};

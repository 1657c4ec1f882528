#pragma once

#include "ambendptrequest.h"
#include "endptarxentry.h"

// The server's answer to a registration: this program's entry as stored.
class AmbRegisterEndptResult : public QObject
{
    Q_OBJECT
    Q_PROPERTY(EndptArxEntry endptArxEntry READ endptArxEntry WRITE setEndptArxEntry)

public:
    explicit AmbRegisterEndptResult(QObject *parent = nullptr);
    AmbRegisterEndptResult(const AmbRegisterEndptResult &other);
    AmbRegisterEndptResult &operator=(const AmbRegisterEndptResult &other);

    EndptArxEntry endptArxEntry() const { return m_entry; }
    void setEndptArxEntry(const EndptArxEntry &entry) { m_entry = entry; }

private:
    EndptArxEntry m_entry;
};

Q_DECLARE_METATYPE(AmbRegisterEndptResult)

// Decodes the register answer (control word 57). A refusal - a status in the
// version field or an entry without id - ends the future in Error.
class AmbRegisterEndptResultFuture : public AmbFuture
{
    Q_OBJECT

public:
    explicit AmbRegisterEndptResultFuture(QObject *parent = nullptr);

    // The server's status, or'ed into the version field: 0, or negative.
    static qint32 serverStatus(const AmbMessage &msg);

signals:
    void decoded(const AmbRegisterEndptResult &result);

protected:
    void doDecodeMessage(const AmbMessage &msg) override;
};

// Registers an endpoint at the reservation & relay server (control word 56).
class AmbRegisterEndptRequest : public AmbEndptRequest
{
    Q_OBJECT
    Q_PROPERTY(AmbRegisterEndptResultFuture *concreteFuture READ concreteFuture)

public:
    static constexpr int PayloadSize = 388;

    explicit AmbRegisterEndptRequest(QObject *parent = nullptr);

    quint32 controlWord() const override;
    AmbFuture *future() const override { return m_future; }
    AmbRegisterEndptResultFuture *concreteFuture() const { return m_future; }

public slots:
    QByteArray toByteArray() const override;

private:
    AmbRegisterEndptResultFuture *m_future;
};

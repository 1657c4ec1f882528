#pragma once

#include <QDomElement>
#include <QList>
#include <QObject>
#include <QString>

// One row of an ecosystem type: how many emulated clients of a host type join
// which network of the configuration, at which transmit power.
class EcosystemDetail : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(QString targetClient READ targetClient WRITE setTargetClient)

public:
    // A new row is enabled, with empty texts.
    explicit EcosystemDetail(QObject *parent = nullptr);
    // Copies the flags and texts; emits nothing.
    EcosystemDetail &operator=(const EcosystemDetail &other);

    // Set only by a file that says so; cleared by every change of a text.
    bool isDefault() const { return m_default; }
    bool enabled() const { return m_enabled; }
    QString targetClient() const { return m_targetClient; }
    QString hostType() const { return m_hostType; }
    QString network() const { return m_network; }
    QString power() const { return m_power; }

    // Changing a text clears the default flag and emits changed(); an equal text
    // changes nothing.
    void setTargetClient(const QString &count);
    void setHostType(const QString &hostType);
    void setNetwork(const QString &networkName);
    void setPower(const QString &power);
    // Emits changed() when the flag changes; keeps the default flag.
    void setEnabled(bool enabled);

signals:
    void changed();

public slots:
    void save(QDomElement &element);
    void parse(QDomElement &element, QString version);

private:
    void setText(QString &field, const QString &text);

    bool m_default = false;
    bool m_enabled = true;
    QString m_targetClient;
    QString m_hostType;
    QString m_network;
    QString m_power;
};

// A named population of background clients that the ecosystem traffic devices
// emulate during an assessment; its rows are its EcosystemDetail children, and a
// change of any row is a change of the type.
class EcosystemType : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name)

public:
    explicit EcosystemType(const QString &name, QObject *parent = nullptr);

    QString name() const { return m_name; }
    QList<EcosystemDetail *> details() const;
    // A new row after the others, a copy of `source` when one is given; emits changed().
    EcosystemDetail *createDetail(const EcosystemDetail *source = nullptr);

    void save(QDomElement &element);
    // Takes the name from the element and replaces the rows by its child elements.
    void parse(QDomElement &element, const QString &version);

signals:
    void changed();

private:
    QString m_name;
};

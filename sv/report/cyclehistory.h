/*
 * Declares a per-cycle record and the builder that returns a list of them. The record is a
 * QObject, so its fields can be read as properties by name, yet it is also copyable, so that lists
 * can hold it by value. CycleHistory keeps no state of its own: its one static method takes the
 * assessment and client and returns finished records.
 */
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Result;

// One measurement cycle of one client: where, connected to which BSSID at what
// signal and channel, whether it roamed, and the co-channel interferers heard.
class CycleInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 cycleNumber READ cycleNumber WRITE setCycleNumber)
    Q_PROPERTY(QString dateTime READ dateTime WRITE setDateTime)
    Q_PROPERTY(QString connectedBssid READ connectedBssid WRITE setConnectedBssid)
    Q_PROPERTY(qreal rssi READ rssi WRITE setRssi)
    Q_PROPERTY(quint32 channel READ channel WRITE setChannel)
    Q_PROPERTY(qreal xLocation READ xLocation WRITE setXLocation)
    Q_PROPERTY(qreal yLocation READ yLocation WRITE setYLocation)
    Q_PROPERTY(bool roamed READ roamed WRITE setRoamed)
    Q_PROPERTY(QStringList interferers READ interferers WRITE setInterferers)

public:
    // A default record has no parent; whoever holds it by value, such as the list, ends its life.
    CycleInfo() = default;
    CycleInfo(const CycleInfo &o);
    // Copies the data fields only; parent, object name and signal connections stay those of the
    // target.
    CycleInfo &operator=(const CycleInfo &o);

    quint32 cycleNumber() const { return m_cycleNumber; }
    // The setters just store the value. The properties declare no notify signal, so a reader must
    // ask again to see a change.
    void setCycleNumber(quint32 v) { m_cycleNumber = v; }
    QString dateTime() const { return m_dateTime; }
    void setDateTime(const QString &v) { m_dateTime = v; }
    QString connectedBssid() const { return m_connectedBssid; }
    void setConnectedBssid(const QString &v) { m_connectedBssid = v; }
    qreal rssi() const { return m_rssi; }
    void setRssi(qreal v) { m_rssi = v; }
    quint32 channel() const { return m_channel; }
    void setChannel(quint32 v) { m_channel = v; }
    qreal xLocation() const { return m_xLocation; }
    void setXLocation(qreal v) { m_xLocation = v; }
    qreal yLocation() const { return m_yLocation; }
    void setYLocation(qreal v) { m_yLocation = v; }
    bool roamed() const { return m_roamed; }
    void setRoamed(bool v) { m_roamed = v; }
    QStringList interferers() const { return m_interferers; }
    void setInterferers(const QStringList &v) { m_interferers = v; }

private:
    // These defaults are what remains when build() finds no data: 0 here means not filled in, as
    // build() numbers cycles from 1.
    quint32 m_cycleNumber = 0;
    QString m_dateTime;
    QString m_connectedBssid;
    qreal m_rssi = 0;
    // Stays 0 when the assessment has no access point record for the connected BSSID.
    quint32 m_channel = 0;
    qreal m_xLocation = 0;
    qreal m_yLocation = 0;
    bool m_roamed = false;
    QStringList m_interferers;
};

using CycleInfoList = QList<CycleInfo>;

// Lists the cycles of one client of an assessment.
class CycleHistory : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // One entry per cycle 1 ... cycleCount, in cycle order.
    static CycleInfoList build(const Result *result, const QString &client);
};

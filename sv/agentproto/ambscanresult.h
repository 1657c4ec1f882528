#pragma once

#include "base/bssidentry.h"

#include <QMetaType>
#include <QObject>

// One page of an agent's scan list. A QObject used as a value: copies have no parent.
class AmbScanResult : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 index READ index WRITE setIndex)
    Q_PROPERTY(quint32 totalEntries READ totalEntries WRITE setTotalEntries)
    Q_PROPERTY(BssidEntryValues bssidEntries READ bssidEntries WRITE setBssidEntries)

public:
    explicit AmbScanResult(QObject *parent = nullptr);
    AmbScanResult(const AmbScanResult &other);
    AmbScanResult &operator=(const AmbScanResult &other);
    bool operator==(const AmbScanResult &other) const;
    bool operator!=(const AmbScanResult &other) const { return !(*this == other); }

    // The answer's first word (the agent sends 0).
    quint32 index() const { return m_index; }
    void setIndex(quint32 index) { m_index = index; }
    // How many entries the agent holds for the interface.
    quint32 totalEntries() const { return m_totalEntries; }
    void setTotalEntries(quint32 total) { m_totalEntries = total; }
    // The entries of this page.
    BssidEntryValues bssidEntries() const { return m_bssidEntries; }
    void setBssidEntries(const BssidEntryValues &entries) { m_bssidEntries = entries; }

private:
    quint32 m_index = 0;
    quint32 m_totalEntries = 0;
    BssidEntryValues m_bssidEntries;
};

Q_DECLARE_METATYPE(AmbScanResult)

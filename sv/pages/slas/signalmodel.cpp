/*
 * Copies the values of one signal SLA into a table of text cells and keeps a pointer to the
 * record, which the view uses to write edits back. Rows arrive in two ways: a project change
 * clears the table and loads the configuration's SLA, or a caller passes one to addSignalSla
 * directly.
 */
#include "signalmodel.h"

#include "document/config.h"
#include "document/signalsla.h"
#include "pagekit/pagemodel.h"

SignalModel::SignalModel(QObject *parent) : QStandardItemModel(0, ColumnCount, parent)
{
    const QStringList headers{QString(),
                              QStringLiteral("Minimum Acceptable RF\n Signal Strength (dBm)"),
                              QStringLiteral("Target RF\n Signal Strength (dBm)"),
                              QStringLiteral("Minimum Acceptable\n Signal Difference (dB)"),
                              QStringLiteral("Target\n Signal Difference (dB)"),
                              QStringLiteral("Minimum Acceptable\n PHY Rate (Mbps)"),
                              QStringLiteral("Target\n PHY Rate (Mbps)")};
    for (int column = 0; column < headers.size(); ++column)
        setHeaderData(column, Qt::Horizontal, headers.at(column), Qt::EditRole);
    PageModel::connectProjectChanged(this, &SignalModel::onProjectChanged);
}

void SignalModel::addSignalSla(SignalSla *sla)
{
    if (!sla)
        return;
    // A guarded pointer, so signalSla() gives null once the record is destroyed. The rows are
    // appended, so a caller replacing an SLA must clear the old ones first.
    m_signalSla = sla;
    addRow(QStringLiteral("Signal Strength"), MinRfSignal, sla->minRfSignal(), sla->targetRfSignal());
    addRow(QStringLiteral("Co-Channel Interference"), MinCoChannelSignal, sla->minCoChannelSignal(),
           sla->targetCoChannelSignal());
    addRow(QStringLiteral("PHY Rate"), MinPhyRate, sla->minPhyRate(), sla->targetPhyRate());
}

// Relies on each target column directly following its minimum in the Column enum. For MinPhyRate,
// 5, the minimum goes to column 5 and the target to 6.
void SignalModel::addRow(const QString &metric, int minColumn, const QString &minimum, const QString &target)
{
    QList<QStandardItem *> row;
    auto *label = new QStandardItem(metric);
    label->setEditable(false);
    row << label;
    for (int column = 1; column < ColumnCount; ++column) {
        QString text;
        if (column == minColumn)
            text = minimum;
        else if (column == minColumn + 1)
            text = target;
        auto *item = new QStandardItem(text);
        // Cells outside the row's own pair stay empty and read-only, so no editor opens where
        // there is no value to store.
        item->setEditable(!text.isEmpty());
        row << item;
    }
    appendRow(row);
}

void SignalModel::onProjectChanged()
{
    // Old rows and pointer go before the new lookup, so without a project the table is left empty
    // and writes find no record.
    removeRows(0, rowCount());
    m_signalSla = nullptr;
    Config *config = PageModel::config();
    addSignalSla(config ? config->signalSla() : nullptr);
}

/*
 * Builds the tree from the project's records and keeps a hash from each detail row's first item to
 * its record, through which every lookup goes. Changes flow one way here: a record's changed
 * signal rewrites the texts of its rows, while edited cells are not written back by this class. A
 * project change drops the connections, the hash and the rows, then fills the tree again from the
 * configuration, or leaves it empty without one.
 */
#include "ecosystemmodel.h"

#include "document/config.h"
#include "document/ecosystemtype.h"
#include "document/project.h"
#include "pagekit/pagemodel.h"
#include "pagekit/tablekit.h"

EcosystemModel::EcosystemModel(QObject *parent) : QStandardItemModel(0, 5, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Ecosystem Type"), QStringLiteral("Golden Client Count"),
                               QStringLiteral("Host Type"), QStringLiteral("Network"), QStringLiteral("Power (dBm)")});
    PageModel::connectProjectChanged(this, &EcosystemModel::onProjectChanged);
    if (PageModel::project())
        onProjectChanged();
}

EcosystemDetail *EcosystemModel::detail(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    // The hash is keyed by the first column, so any cell is first mapped to that column of its own
    // row; type rows are not in it and give null.
    return m_details.value(itemFromIndex(index.sibling(index.row(), TypeColumn)));
}

int EcosystemModel::totalClientCount() const
{
    int total = 0;
    for (const QPointer<EcosystemDetail> &detail : m_details) {
        bool isNumber = false;
        // A deleted record counts 0, as does text that is no whole number: " 12 " adds 12, "abc"
        // nothing.
        const int count = detail ? detail->targetClient().trimmed().toInt(&isNumber) : 0;
        if (isNumber)
            total += count;
    }
    return total;
}

void EcosystemModel::addEcosystemType(EcosystemType *type)
{
    QList<QStandardItem *> row{readOnlyItem(type->name())};
    for (int column = GoldenClientCountColumn; column <= PowerColumn; ++column)
        row << readOnlyItem();
    appendRow(row);
    for (EcosystemDetail *detail : type->details())
        row.first()->appendRow(detailRow(detail));
}

void EcosystemModel::addEcosystemDetail(EcosystemDetail *detail)
{
    // Added at the top level, not below a type.
    appendRow(detailRow(detail));
}

void EcosystemModel::addEcosystemDetails(EcosystemDetailList details)
{
    for (EcosystemDetail *detail : details)
        addEcosystemDetail(detail);
}

QList<QStandardItem *> EcosystemModel::detailRow(EcosystemDetail *detail)
{
    const QList<QStandardItem *> row{readOnlyItem(), new QStandardItem(detail->targetClient()),
                                     new QStandardItem(detail->hostType()), new QStandardItem(detail->network()),
                                     new QStandardItem(detail->power())};
    m_details.insert(row.first(), detail);
    connect(detail, &EcosystemDetail::changed, this, [this, detail] { showDetail(detail); });
    return row;
}

// A record changed elsewhere (a profile renamed, a value written back) shows its texts.
void EcosystemModel::showDetail(EcosystemDetail *detail)
{
    // The search goes on after a match, because the same record may be shown in more than one row.
    for (auto entry = m_details.constBegin(); entry != m_details.constEnd(); ++entry) {
        if (entry.value() != detail)
            continue;
        const QModelIndex first = indexFromItem(entry.key());
        const QString texts[] = {detail->targetClient(), detail->hostType(), detail->network(), detail->power()};
        for (int column = GoldenClientCountColumn; column <= PowerColumn; ++column) {
            QStandardItem *item = itemFromIndex(first.sibling(first.row(), column));
            // Texts start at the second column, so column 1 takes texts[0]. Writing only real
            // differences avoids needless itemChanged signals.
            if (item->text() != texts[column - 1])
                item->setText(texts[column - 1]);
        }
    }
}

void EcosystemModel::onProjectChanged()
{
    for (const QPointer<EcosystemDetail> &detail : qAsConst(m_details)) {
        if (detail)
            disconnect(detail, nullptr, this, nullptr);
    }
    // The keys point to items that removing the rows deletes, so the hash is emptied first.
    m_details.clear();
    removeRows(0, rowCount());
    Config *config = PageModel::config();
    if (!config)
        return;
    for (EcosystemType *type : config->ecosystemTypes())
        addEcosystemType(type);
}

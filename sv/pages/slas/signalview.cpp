/*
 * Shows the signal SLA table with spin box editors and passes accepted values on to the record. A
 * delegate reports a value to the slot for its column, the slot picks the matching setter, and
 * write() calls it on the SLA the model currently holds. Refused values end in one shared notice.
 */
#include "signalview.h"

#include "document/signalsla.h"
#include "invalidslavalue.h"
#include "itemeditors/slaspinboxdelegate.h"
#include "signalmodel.h"

#include <QHeaderView>

SignalView::SignalView(SignalModel *model, QWidget *parent) : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setModel(model);

    // Ties a minimum column to its allowed range and to the slots for the two cells; the target is
    // the column after it.
    struct Pair {
        int minColumn;
        int lower;
        int upper;
        void (SignalView::*onMin)(int);
        void (SignalView::*onTarget)(int);
    };
    const Pair pairs[] = {
        {SignalModel::MinRfSignal, -100, 0, &SignalView::onMinRfSignalChanged, &SignalView::onTargetRfSignalChanged},
        {SignalModel::MinCoChannelSignal, 0, 100, &SignalView::onMinCoChannelSignalChanged,
         &SignalView::onTargetCoChannelSignalChanged},
        {SignalModel::MinPhyRate, 1, 540, &SignalView::onMinPhyRateChanged, &SignalView::onTargetPhyRateChanged},
    };
    for (const Pair &pair : pairs) {
        // Two delegates for a pair, one a column, because each reports to a different slot. Both
        // are given both column numbers so that an editor can be held against its partner cell.
        for (int column : {pair.minColumn, pair.minColumn + 1}) {
            // The view is the parent because setItemDelegateForColumn does not take ownership.
            auto *delegate = new SlaSpinBoxDelegate(this, pair.lower, pair.upper, 1, QString(), QString(), true,
                                                    pair.minColumn, pair.minColumn + 1);
            setItemDelegateForColumn(column, delegate);
            connect(delegate, &SpinBoxDelegate::onValueChanged, this,
                    column == pair.minColumn ? pair.onMin : pair.onTarget);
            connect(delegate, &SlaSpinBoxDelegate::invalidInput, this, &SignalView::onInvalidInput);
        }
    }
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
}

void SignalView::write(void (SignalSla::*setter)(const QString &), int value)
{
    auto *signalModel = qobject_cast<SignalModel *>(model());
    // The record is looked up at each write, so edits after a project change reach the new SLA.
    // With no SLA the value is dropped.
    if (SignalSla *sla = signalModel ? signalModel->signalSla() : nullptr)
        (sla->*setter)(slaText(value));
}

void SignalView::onTargetRfSignalChanged(int value)
{
    write(&SignalSla::setTargetRfSignal, value);
}

void SignalView::onMinRfSignalChanged(int value)
{
    write(&SignalSla::setMinRfSignal, value);
}

void SignalView::onTargetCoChannelSignalChanged(int value)
{
    write(&SignalSla::setTargetCoChannelSignal, value);
}

void SignalView::onMinCoChannelSignalChanged(int value)
{
    write(&SignalSla::setMinCoChannelSignal, value);
}

void SignalView::onTargetPhyRateChanged(int value)
{
    write(&SignalSla::setTargetPhyRate, value);
}

void SignalView::onMinPhyRateChanged(int value)
{
    write(&SignalSla::setMinPhyRate, value);
}

void SignalView::onInvalidInput()
{
    // The id is what the don't-show-again choice is kept under, so changing it brings a silenced
    // notice back.
    warnInvalidSlaValue(QStringLiteral("AdvancedSignalSla/InvalidSlaValueWarning"));
}

#pragma once

#include "itemeditors/listdelegate.h"

class QComboBox;

// Chooses a cell's network profile: the profile names, then "<New...>" and
// "<Manage...>", which open the profile dialogs from inside the cell.
class NetworkDelegate : public ListDelegate
{
    Q_OBJECT
public:
    using ListDelegate::ListDelegate;

public slots:
    void updateList(const QStringList &items) override;

protected:
    // While a dialog runs the open editor keeps its cell: losing the focus to the
    // dialog neither commits nor closes it.
    bool eventFilter(QObject *object, QEvent *event) override;

protected slots:
    void currentIndexChanged(const QString &value) override;

private:
    void createProfile(QComboBox *box);
    void manageProfiles(QComboBox *box);
    // Takes the configuration's profile names and selects `name` in the box; with
    // no name the first profile, with no profile at all nothing.
    void refill(QComboBox *box, const QString &name);

    bool m_inFlow = false;
};

/*
 * Runs two dialogs that edit the SLAs of one result on copies. The constructor copies the records
 * and gives the copies to the model, so edits in the view reach only those. OK hands the copies to
 * the result's configuration, while Cancel leaves the configuration as it was. The two share the
 * code that builds the window and keeps its size and header layout in the settings.
 */
#include "sladialogs.h"

#include "document/config.h"
#include "document/result.h"
#include "document/signalsla.h"
#include "document/trafficsla.h"
#include "pagekit/tablekit.h"
#include "signalmodel.h"
#include "signalview.h"
#include "trafficslamodel.h"
#include "trafficslaview.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// The dialog with the view above the "&OK" and "&Cancel" buttons, at its last size
// and header layout.
template <typename Dialog>
void layOut(Dialog *dialog, QWidget *view, QHeaderView *header, const QString &group, void (Dialog::*save)(),
            void (Dialog::*revert)())
{
    dialog->setSizeGripEnabled(true);
    dialog->resize(800, 600);
    auto *buttons = new QDialogButtonBox(Qt::Horizontal, dialog);
    // With ActionRole the button box emits neither accepted nor rejected, so the clicks are
    // connected to the dialog's own slots.
    QPushButton *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::ActionRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::ActionRole);
    QObject::connect(ok, &QPushButton::clicked, dialog, save);
    QObject::connect(cancel, &QPushButton::clicked, dialog, revert);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(view);
    layout->addWidget(buttons);

    QSettings settings;
    // On first use nothing is stored and the 800 x 600 set above stands.
    if (settings.contains(group + QStringLiteral("/geometry")))
        dialog->restoreGeometry(settings.value(group + QStringLiteral("/geometry")).toByteArray());
    restoreHeaderState(header, group + QStringLiteral("/table/state"));
    if (settings.contains(group + QStringLiteral("/table/geometry")))
        header->restoreGeometry(settings.value(group + QStringLiteral("/table/geometry")).toByteArray());
}

// Called from the destructors, so the layout is kept after Cancel as well as after OK. The view
// and its header still exist then, as child widgets are deleted after the destructor's body.
void saveLayout(QDialog *dialog, QHeaderView *header, const QString &group)
{
    QSettings settings;
    settings.setValue(group + QStringLiteral("/geometry"), dialog->saveGeometry());
    saveHeaderState(header, group + QStringLiteral("/table/state"));
    settings.setValue(group + QStringLiteral("/table/geometry"), header->saveGeometry());
}

// These are prefixes of the settings keys; renaming one loses the layout stored under it.
const QString trafficGroup = QStringLiteral("TrafficSlaDialog");
const QString signalGroup = QStringLiteral("SignalDialog");

} // namespace

TrafficSlaDialog::TrafficSlaDialog(Result *result, QWidget *parent)
    : QDialog(parent), m_result(result), m_model(new TrafficSlaModel(this)), m_view(new TrafficSlaView(m_model, this))
{
    if (result) {
        // The name is the engineer's: the title shows it as typed.
        setWindowTitle(QStringLiteral("Application SLAs for Assessment <%1>").arg(result->name()));
        // Copies let the view write at once without touching the configuration.
        for (TrafficSla *sla : result->config()->trafficSlas()) {
            auto *copy = new TrafficSla(*sla);
            // The dialog becomes the parent, so copies that are not saved go away with it.
            copy->setParent(this);
            m_copies << copy;
        }
        m_model->addTrafficSlas(m_copies);
    }
    layOut(this, m_view, m_view->header(), trafficGroup, &TrafficSlaDialog::saveTrafficSla,
           &TrafficSlaDialog::revertTrafficSla);
}

TrafficSlaDialog::~TrafficSlaDialog()
{
    saveLayout(this, m_view->header(), trafficGroup);
}

void TrafficSlaDialog::saveTrafficSla()
{
    // Without a result there is nothing to write to, and OK just closes the dialog.
    if (m_result)
        m_result->config()->setTrafficSlas(m_copies);
    accept();
}

void TrafficSlaDialog::revertTrafficSla()
{
    reject();
}

SignalDialog::SignalDialog(Result *result, QWidget *parent)
    : QDialog(parent), m_result(result), m_model(new SignalModel(this)), m_view(new SignalView(m_model, this))
{
    if (result) {
        setWindowTitle(QStringLiteral("Signal SLAs for Assessment <%1>").arg(result->name()));
        // A configuration may have no signal SLA; the table then stays empty and no copy is made.
        if (SignalSla *sla = result->config()->signalSla()) {
            m_copy = new SignalSla(*sla);
            m_copy->setParent(this);
            m_model->addSignalSla(m_copy);
        }
    }
    layOut(this, m_view, m_view->horizontalHeader(), signalGroup, &SignalDialog::saveSignalSla,
           &SignalDialog::revertSignalSla);
}

SignalDialog::~SignalDialog()
{
    saveLayout(this, m_view->horizontalHeader(), signalGroup);
}

void SignalDialog::saveSignalSla()
{
    // Both are checked: a result without a signal SLA gave no copy, so its configuration is left
    // alone.
    if (m_result && m_copy)
        m_result->config()->setSignalSla(m_copy);
    accept();
}

void SignalDialog::revertSignalSla()
{
    reject();
}

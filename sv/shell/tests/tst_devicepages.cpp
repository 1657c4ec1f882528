// The Agents & Devices page and the relay server page in the running program: the
// Advanced page holds the relay server page, its export reaches the Agents & Devices
// page through the model root's bridge, its once-only notices can be silenced, and a
// failed assessment start brings the Agents & Devices page to the front.
#include "runningshell.h"

#include "app/model.h"
#include "app/survey.h"
#include "document/devicerecord.h"
#include "document/project.h"
#include "pagekit/mode.h"
#include "pagekit/svapplication.h"
#include "pages/advanced/advancedwindow.h"
#include "pages/devices/devicewindow.h"
#include "pages/devices/hotspotconfigwidget.h"
#include "pages/devices/hotspotdevicemodel.h"
#include "shell/mainwindow.h"
#include "shell/modeselector.h"
#include "shell/warningmessage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>

class TestDevicePages : public QObject
{
    Q_OBJECT

    template <typename T>
    static T *page(RunningShell &shell)
    {
        for (Mode *mode : shell.window->modeSelector()->modes()) {
            if (auto *window = qobject_cast<T *>(mode->window))
                return window;
        }
        return nullptr;
    }

private slots:
    void exportedAgentsArriveOnTheDevicesPage()
    {
        RunningShell shell;
        auto *advanced = page<AdvancedWindow>(shell);
        auto *hotspot = qobject_cast<HotspotConfigWidget *>(advanced->page(AdvancedWindow::HotspotConfigurationPage));
        QVERIFY(hotspot);
        QVERIFY(page<DeviceWindow>(shell));

        EndptArxEntry entry;
        entry.setBindingTag("far laptop");
        entry.setEndptType(1);
        entry.setPublicAddrPort(EndptAddrPort(QHostAddress("192.0.2.10"), 18100));
        hotspot->model()->addEntry(entry);
        QSettings().remove("HotspotConfig/ExportDevices/displayAgain");
        bool shown = false;
        answerNextDialog([&shown](QWidget *dialog) {
            shown = true;
            auto *again = dialog->findChild<QCheckBox *>(QStringLiteral("againCheckBox"));
            QVERIFY(again->isVisible());
            QTest::mouseClick(again, Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okPushButton")), Qt::LeftButton);
        });
        QMetaObject::invokeMethod(hotspot, "onExportDevices"); // the button waits for a connection
        QTRY_VERIFY(shown);
        QTRY_COMPARE(QSettings().value("HotspotConfig/ExportDevices/displayAgain"), QVariant(false));
        DeviceRecordList devices = shell.model->project()->devices();
        QCOMPARE(devices.last()->alias(), QStringLiteral("far laptop"));
        QCOMPARE(devices.last()->role(), DeviceRecord::Survey);

        // Silenced: a second export shows nothing (a dialog would block here).
        hotspot->model()->item(0, HotspotDeviceModel::NameColumn)->setText("far phone");
        QMetaObject::invokeMethod(hotspot, "onExportDevices"); // the button waits for a connection
        QCOMPARE(shell.model->project()->devices().last()->alias(), QStringLiteral("far phone"));
        QTest::qWait(200);
    }

    void aFailedStartShowsTheDevicesPage()
    {
        RunningShell shell;
        emit shell.model->survey()->startFailed();
        QCOMPARE(shell.window->stack()->currentWidget(), page<DeviceWindow>(shell));
    }
};

SV_SHELL_TEST_MAIN(TestDevicePages)
#include "tst_devicepages.moc"

#pragma once

#include "pagekit/modewindow.h"

#include <QMap>

class QStackedWidget;

// The Advanced page: five settings pages in a stack, chosen by the large buttons of
// the "Advanced" dock, which act like tabs.
class AdvancedWindow : public ModeWindow
{
    Q_OBJECT
public:
    enum Page {
        ApplicationSlaPage,
        SignalSlaPage,
        EcosystemPage,
        DeviceConfigurationPage,
        HotspotConfigurationPage,
    };
    Q_ENUM(Page)

    AdvancedWindow();

    // Puts the widget in the page's slot in place of what was there (deleted).
    void setPage(Page page, QWidget *widget);
    QWidget *page(Page page) const;
    // Warns when the ecosystem types ask for more clients than the equipment carries.
    void leave() override;

private slots:
    void displayTrafficSlaTable();
    void displaySignalSlaTable();
    void displayEcosystemSlaTable();
    void displaySvDeviceConfiguration();
    void displaySvHotspotConfiguration();
    void displayPage(Page page);

private:
    QStackedWidget *m_stack;
    QMap<Page, int> m_pageIndex;
};

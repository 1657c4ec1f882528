/*
 * Sets up the application with its icon and ends the controller's life after the event loop.
 */
#include "svapplication.h"

#include "pagecontroller.h"

#include <QIcon>

static void initPageKitResources()
{
    Q_INIT_RESOURCE(pagekit);
}

SvApplication::SvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    initPageKitResources();
    setWindowIcon(QIcon(QStringLiteral(":/norvane32.png")));
}

SvApplication::~SvApplication()
{
    // The QPointer is already null when run() has deleted the controller, so this delete then does
    // nothing.
    delete m_userInterface;
}

PageController *SvApplication::controller()
{
    SvApplication *app = instance();
    return app ? app->userInterface() : nullptr;
}

void SvApplication::setUserInterface(PageController *ui)
{
    // Stored first, so initialise() can already find it through controller().
    m_userInterface = ui;
    ui->initialise();
}

PageController *SvApplication::userInterface() const
{
    return m_userInterface;
}

int SvApplication::run()
{
    const int result = exec();
    delete m_userInterface;
    return result;
}

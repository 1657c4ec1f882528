/*
 * Loads the shell resources, sets the window icon and runs the event loop with the controller it
 * was given.
 */
#include "svapplication.h"

#include "svuserinterface.h"

#include <QIcon>

static void initShellResources()
{
    Q_INIT_RESOURCE(shell);
}

SvApplication::SvApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    initShellResources();
    setWindowIcon(QIcon(QStringLiteral(":/norvane32.png")));
}

SvApplication::~SvApplication()
{
    delete m_userInterface;
}

void SvApplication::setUserInterface(SvUserInterface *ui)
{
    m_userInterface = ui;
    ui->initialise();
}

SvUserInterface *SvApplication::userInterface() const
{
    return m_userInterface;
}

int SvApplication::run()
{
    const int result = exec();
    // The controller goes before the return, as sitrovaMain() deletes the model root next.
    delete m_userInterface;
    return result;
}

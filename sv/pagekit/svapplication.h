#pragma once

#include <QApplication>
#include <QPointer>

class PageController;

// The application object: where every part of the GUI finds the user-interface
// controller, which it owns from setUserInterface() on.
class SvApplication : public QApplication
{
    Q_OBJECT
public:
    SvApplication(int &argc, char **argv);
    ~SvApplication() override;

    // None when the running application is not an SvApplication.
    static SvApplication *instance() { return qobject_cast<SvApplication *>(QCoreApplication::instance()); }
    // The controller of the running application, or none.
    static PageController *controller();

    // Stores the controller and runs its initialise() at once.
    void setUserInterface(PageController *ui);
    PageController *userInterface() const;

    // The event loop; afterwards the controller is deleted.
    int run();

private:
    QPointer<PageController> m_userInterface;
};

#pragma once

#include <QApplication>
#include <QPointer>

class SvUserInterface;

// The application object: where every part of the GUI finds the user-interface
// controller, which it owns from setUserInterface() on.
class SvApplication : public QApplication
{
    Q_OBJECT
public:
    SvApplication(int &argc, char **argv);
    ~SvApplication() override;

    static SvApplication *instance() { return static_cast<SvApplication *>(QCoreApplication::instance()); }

    // Stores the controller and runs its initialise() at once.
    void setUserInterface(SvUserInterface *ui);
    SvUserInterface *userInterface() const;

    // The event loop; afterwards the controller is deleted.
    int run();

private:
    QPointer<SvUserInterface> m_userInterface;
};

#pragma once

#include <QMenuBar>

// The menu bar: "&File", "&Assessment" and "A&nalysis" (each shown only while its
// page is current) and "&Help", holding the controller's actions.
class MainMenu : public QMenuBar
{
    Q_OBJECT
public:
    explicit MainMenu(QWidget *parent);

signals:
    void documentation();
    void about();
};

#pragma once

#include <QDialog>

class QListWidget;

// Lists the network profiles and creates, edits and removes them; a profile that an
// ecosystem type uses is not removed.
class ManageNetworkDialog : public QDialog
{
    Q_OBJECT
public:
    ManageNetworkDialog();

    // The profile current when the dialog was closed with "&Done"; empty otherwise.
    QString chosenName() const { return m_chosenName; }

private slots:
    void createNew();
    void editCurrent();
    void removeCurrent();
    void onAccept();

private:
    // The profile names, sorted; the named one current.
    void refill(const QString &current = QString());

    QListWidget *m_networks;
    QString m_chosenName;
};

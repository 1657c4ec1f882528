#pragma once

#include <QDialog>

class QLayout;

// The common frame of the profile dialogs: the subclass's form above a row with the
// accept button, enabled while the form can be accepted, and "&Cancel".
class NetworkDialog : public QDialog
{
    Q_OBJECT
public:
    NetworkDialog(const QString &title, const QString &acceptText);

    // Builds the layout once and runs the dialog modally, at least as large as the
    // form needs.
    int run();

signals:
    void canAccept(bool enabled);

protected:
    virtual QLayout *createForm() = 0;
    // Writes the form into the profile; called on accept.
    virtual void applyForm() = 0;
    QLayout *buildLayout();

private:
    QString m_acceptText;
};

#pragma once

#include <QDialog>

// A question with an accept button, "&Skip" when several items are asked about in
// turn, and "&Cancel". Its modal run gives 1 (accept), 0 (skip) or -1 (cancel);
// closing the window or Escape cancels.
class ConfirmationDialog : public QDialog
{
    Q_OBJECT
public:
    enum Answer { Cancelled = -1, Skipped = 0, Accepted = 1 };

    ConfirmationDialog(const QString &message, const QString &acceptText, bool withSkip, QWidget *parent = nullptr);

    QString message() const { return m_message; }

public slots:
    void cancel();
    void reject() override;

protected:
    // The row of buttons, for the layouts of the derived dialogs.
    QLayout *buttonsRow();
    // The message as a label; what the engineer typed is never read as markup.
    QWidget *messageLabel();

private:
    QString m_message;
    QString m_acceptText;
    bool m_withSkip;
};

// "Please enter a new name:" over a line edit holding the name, all of it selected.
class RenameDialog : public ConfirmationDialog
{
    Q_OBJECT
public:
    RenameDialog(const QString &name, bool withSkip, QWidget *parent = nullptr);

    QString name() const { return m_name; }

public slots:
    void updateName(const QString &name);

private:
    QString m_name;
};

#pragma once

#include <QDialog>

class QCheckBox;
class QTextEdit;

// The modal dialog of a Strong notice, with its "Show this message again" box.
class WarningMessage : public QDialog
{
    Q_OBJECT
public:
    explicit WarningMessage(QWidget *parent = nullptr);

    void setMessage(const QString &text);
    void setShowAgainVisible(bool visible);
    bool showAgain() const;

private:
    QTextEdit *m_message;
    QCheckBox *m_again;
};

#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

// Asks for the real length of the set-scale line and its unit. "Set Scale" refuses a
// length that is not a finite number above 0.
class ScaleEntryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ScaleEntryDialog(QWidget *parent);

    // Shown fully selected.
    void setLength(qreal length);
    // 0 when the text is not a number.
    qreal length() const;
    QString unit() const;
    // A unit not in the list leaves none selected.
    void setUnit(const QString &unit);

public slots:
    void accept() override;

private:
    QLineEdit *m_length;
    QComboBox *m_units;
};

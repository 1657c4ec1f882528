#pragma once

#include <QItemDelegate>

// Edits a real number in a spin box and writes the bare number to the model. With
// reportEachChange it reports every change of the value, otherwise once when editing
// ends. The range applies to editors opened after it was set.
class DoubleSpinBoxDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    DoubleSpinBoxDelegate(QObject *parent, double minimum, double maximum, double step, const QString &suffix,
                          const QString &specialValueText, bool reportEachChange);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // Escape closes the editor and, since every step may already have been passed
    // on, passes on the value the cell had when it was opened.
    bool eventFilter(QObject *object, QEvent *event) override;

    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    // The editor's last value.
    double value() const { return m_value; }
    double step() const { return m_step; }
    QString suffix() const { return m_suffix; }
    QString specialValueText() const { return m_specialValueText; }
    bool reportsEachChange() const { return m_reportEachChange; }

signals:
    void onValueChanged(double value);

public slots:
    void setRange(double min = 0, double max = 99);
    void setMin(double min);
    void setMax(double max);

protected slots:
    void valueChanged(double value);
    void editingFinished();

private:
    double m_minimum;
    double m_maximum;
    QString m_specialValueText;
    QString m_suffix;
    mutable double m_value = 0;
    mutable double m_valueBeforeEditing = 0;
    double m_step;
    bool m_reportEachChange;
};

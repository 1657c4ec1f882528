#pragma once

#include <QItemDelegate>

// Edits a whole number in a spin box and writes it to the model as the box shows it,
// suffix included. The range applies to editors opened after it was set.
class SpinBoxDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    SpinBoxDelegate(QObject *parent, int minimum, int maximum, int step, const QString &suffix,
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

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // The editor's last value.
    int value() const { return m_value; }
    int step() const { return m_step; }
    QString suffix() const { return m_suffix; }
    QString specialValueText() const { return m_specialValueText; }
    bool reportsEachChange() const { return m_reportEachChange; }

signals:
    void onValueChanged(int value);
    void invalidValue(int value);

public slots:
    void setRange(int min = 0, int max = 99);
    void setMin(int min);
    void setMax(int max);

protected slots:
    void valueChanged(int value);
    void editingFinished();

private:
    int m_minimum;
    int m_maximum;
    QString m_specialValueText;
    QString m_suffix;
    mutable int m_value = 0;
    mutable int m_valueBeforeEditing = 0;
    int m_step;
    bool m_reportEachChange;
};

#pragma once

#include <QObject>
#include <QStandardItem>

// A standard item that reports every change of its check box, whether the engineer
// ticked it or a program set it, unless the change is made with report false.
class CheckBoxItem : public QObject, public QStandardItem
{
    Q_OBJECT
public:
    enum { Type = QStandardItem::UserType + 1 };

    explicit CheckBoxItem(const QString &text);

    int type() const override { return Type; }
    void setData(const QVariant &value, int role = Qt::UserRole + 1) override;
    using QStandardItem::setCheckState;
    // Sets the state, reporting the change only when report is true.
    void setCheckState(Qt::CheckState state, bool report);

signals:
    void stateChanged(int row, int state);

private:
    bool m_reportNext = true;
};

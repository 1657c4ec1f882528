#pragma once

#include "document/area.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// The Site page's side panel: load the drawing, set its scale with a line, and type
// the radius of influence in the area's unit.
class ScaleEntry : public QWidget
{
    Q_OBJECT
public:
    explicit ScaleEntry(QWidget *parent = nullptr);

    QString units() const;

signals:
    void loadDrawing();
    void setSettingScale(bool settingScale);
    void influenceChanged(qreal influence);

public slots:
    void watch(Area *area);
    void setUnits(const QString &units);
    // Ends the set-scale mode once a line is complete.
    void finalizeSceneLength();

private slots:
    void influenceEditingFinished();
    void updateRadiusFromArea();

private:
    QPointer<Area> m_area;
    QToolButton *m_setScale;
    QLineEdit *m_influence;
    QLabel *m_units;
};

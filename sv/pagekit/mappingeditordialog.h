#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the drawing scale (pixels per unit) and the radius of influence (units)
// as typed numbers. OK refuses anything but a finite number above 0, and a radius
// larger than an area takes.
class MappingEditorDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale)
    Q_PROPERTY(qreal radius READ radius)

public:
    MappingEditorDialog(qreal scale, qreal radius);

    qreal scale() const { return m_scale; }
    qreal radius() const { return m_radius; }

private slots:
    void onOk();

private:
    qreal m_scale;
    qreal m_radius;
    QLineEdit *m_scaleEdit;
    QLineEdit *m_radiusEdit;
};

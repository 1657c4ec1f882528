/*
 * Lets the engineer type a drawing scale and a radius of influence. The constructor fills the
 * fields from the values given, and OK parses the text and stores both numbers only when both are
 * valid. After a cancel the stored values are therefore still the starting ones.
 */
#include "mappingeditordialog.h"

#include "positivenumber.h"

#include "document/area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

// The row has no parent at first; the layout it is added to takes it over, and its widgets become
// children of the dialog.
static QHBoxLayout *fieldRow(const QString &label, QLineEdit *field)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(label));
    row->addWidget(field);
    return row;
}

// The fields show six significant digits: 12.3456789 appears as 12.3457, and that text is what OK
// reads back.
MappingEditorDialog::MappingEditorDialog(qreal scale, qreal radius)
    : m_scale(scale), m_radius(radius), m_scaleEdit(new QLineEdit(QString::number(scale, 'g', 6))),
      m_radiusEdit(new QLineEdit(QString::number(radius, 'g', 6)))
{
    m_scaleEdit->setObjectName(QStringLiteral("scaleEdit"));
    m_radiusEdit->setObjectName(QStringLiteral("radiusEdit"));

    auto *intro = new QLabel(QStringLiteral(
        "Enter the scale of the drawing measured in pixels per unit. For example, if a 100 pixel line on the "
        "drawing represents 10 feet then the scale would be 100/10 or 10 pixels per foot."));
    intro->setWordWrap(true);

    auto *ok = new QPushButton(QStringLiteral("OK"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    // Goes to onOk and not straight to accept, so a refused value can keep the dialog open.
    connect(ok, &QPushButton::clicked, this, &MappingEditorDialog::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(fieldRow(QStringLiteral("Drawing scale:"), m_scaleEdit));
    layout->addWidget(new QLabel(QStringLiteral("Enter the measurement radius of influence in the same units as the scale.")));
    layout->addLayout(fieldRow(QStringLiteral("Radius of influence:"), m_radiusEdit));
    layout->addLayout(buttons);
}

void MappingEditorDialog::onOk()
{
    const std::optional<qreal> scale = positiveNumber(m_scaleEdit->text());
    const std::optional<qreal> radius = positiveNumber(m_radiusEdit->text());
    // Stays empty while both values are good. The scale is tested first, so with two bad values
    // only the scale is named. The radius is read only after it is known to hold a number.
    QString refused;
    if (!scale)
        refused = QStringLiteral("The drawing scale \"%1\" is not a number above 0").arg(m_scaleEdit->text());
    else if (!radius || !Area::isUsableRadius(*radius))
        refused = QStringLiteral("The radius of influence \"%1\" is not a number above 0 and at most %2")
                      .arg(m_radiusEdit->text(), QString::number(Area::maxRadiusOfInfluence));
    if (!refused.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Mapping"), refused + QStringLiteral("; please enter another."));
        // Returns without accept, which leaves the dialog open with the typed text for correction.
        return;
    }
    // Stored together after both checks, so a refused entry never leaves a new scale beside an old
    // radius.
    m_scale = *scale;
    m_radius = *radius;
    accept();
}

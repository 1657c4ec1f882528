/*
 * Builds a modal form with a length field and a list of units, and keeps it open until the typed
 * length parses as a positive number. The caller fills it with setLength and setUnit, then reads
 * length and unit once it closes. The check on accepting and the value handed back both go through
 * positiveNumber, so an accepted length is not the 0 fallback.
 */
#include "scaleentrydialog.h"

#include "pagekit/positivenumber.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

ScaleEntryDialog::ScaleEntryDialog(QWidget *parent)
    : QDialog(parent), m_length(new QLineEdit), m_units(new QComboBox)
{
    setWindowTitle(QStringLiteral("Set Scale"));
    setModal(true);
    m_length->setObjectName(QStringLiteral("scaleEdit"));
    m_length->setAlignment(Qt::AlignRight);
    m_units->setObjectName(QStringLiteral("unitsCombo"));
    m_units->addItems({QStringLiteral("ft"), QStringLiteral("m")});

    auto *intro = new QLabel(QStringLiteral("Enter the actual length of the line."));
    intro->setWordWrap(true);
    auto *set = new QPushButton(QStringLiteral("Set Scale"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(set, &QPushButton::released, this, &ScaleEntryDialog::accept);
    connect(cancel, &QPushButton::released, this, &ScaleEntryDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(set);
    buttons->addWidget(cancel);

    // Installing the grid on the dialog makes the dialog the owner of the field, list and labels,
    // which are created without a parent.
    auto *grid = new QGridLayout(this);
    grid->addWidget(intro, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Scale:")), 1, 0);
    grid->addWidget(m_length, 1, 1);
    grid->addWidget(m_units, 1, 2);
    grid->setRowStretch(2, 1);
    grid->addLayout(buttons, 3, 0, 1, 3);
}

void ScaleEntryDialog::setLength(qreal length)
{
    // Six significant digits: 328.0839895 is offered as 328.084.
    m_length->setText(QString::number(length, 'g', 6));
    m_length->selectAll();
}

qreal ScaleEntryDialog::length() const
{
    return positiveNumber(m_length->text()).value_or(0);
}

QString ScaleEntryDialog::unit() const
{
    return m_units->currentText();
}

void ScaleEntryDialog::setUnit(const QString &unit)
{
    // findText gives -1 for an unknown unit, and unit() then returns an empty string.
    m_units->setCurrentIndex(m_units->findText(unit));
}

void ScaleEntryDialog::accept()
{
    if (!positiveNumber(m_length->text())) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The length \"%1\" is not a number above 0; enter the real length of "
                                            "the line.")
                                 .arg(m_length->text()));
        // Returning before QDialog::accept keeps the dialog open with the typed text still there
        // to correct.
        return;
    }
    QDialog::accept();
}

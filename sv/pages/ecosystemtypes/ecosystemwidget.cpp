/*
 * Lays the ecosystem table over its model and, when the page is left, compares the model's client
 * total with the limit; the warning changes no record.
 */
#include "ecosystemwidget.h"

#include "ecosystemmodel.h"
#include "ecosystemview.h"

#include <QApplication>
#include <QMessageBox>
#include <QVBoxLayout>

EcosystemWidget::EcosystemWidget(QWidget *parent)
    : QWidget(parent), m_model(new EcosystemModel(this)), m_view(new EcosystemView(m_model, this))
{
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_view);
}

EcosystemWidget::~EcosystemWidget()
{
    // Qt deletes children in the order they were added, which would take the model, created first,
    // before the view.
    delete m_view;
}

bool EcosystemWidget::clientCountWithinLimit() const
{
    return m_model->totalClientCount() <= EcosystemModel::clientLimit;
}

void EcosystemWidget::leaveWarning()
{
    if (clientCountWithinLimit())
        return;
    QMessageBox::warning(this, QApplication::applicationName(),
                         QStringLiteral("It is not recommended to use more than 64 ecosystem clients.  Please make "
                                        "sure the total number of clients specified in Ecosystem Types add up to 64 "
                                        "or less."),
                         QMessageBox::Ok);
}

/*
 * Fills the page with a table view; the model is created first because the view's constructor
 * needs it.
 */
#include "signalwidget.h"

#include "signalmodel.h"
#include "signalview.h"

#include <QVBoxLayout>

SignalWidget::SignalWidget(QWidget *parent)
    : QWidget(parent), m_model(new SignalModel(this)), m_view(new SignalView(m_model, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
}

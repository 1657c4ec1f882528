/*
 * Puts the SLA tree and its tool bar together on one page. The two actions go straight to the
 * view's slots, which work on the current row and pass the change on to the model.
 */
#include "trafficwidget.h"

#include "pagekit/themeicon.h"
#include "trafficslamodel.h"
#include "trafficslaview.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

// A free function outside any namespace, because Q_INIT_RESOURCE declares a global function and
// would not link from inside one.
static void initSlaEditorResources()
{
    Q_INIT_RESOURCE(slaeditors);
}

// The view needs the model, so m_model must stay declared before m_view: members are initialised
// in the order of declaration.
TrafficWidget::TrafficWidget(QWidget *parent)
    : QWidget(parent), m_model(new TrafficSlaModel(this)), m_view(new TrafficSlaView(m_model, this))
{
    initSlaEditorResources();
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("applicationSlaToolBar"));
    toolBar->setIconSize(QSize(24, 24));
    QAction *copy = toolBar->addAction(themeIcon(QStringLiteral("edit-copy")),
                                       QStringLiteral("Duplicate Selected Host Type"));
    copy->setObjectName(QStringLiteral("copyApplicationSlaAction"));
    connect(copy, &QAction::triggered, m_view, &TrafficSlaView::copySelectedHostTypeSlas);
    QAction *remove = toolBar->addAction(themeIcon(QStringLiteral("edit-delete")),
                                         QStringLiteral("Remove Selected Host Type"));
    remove->setObjectName(QStringLiteral("removeApplicationSlaAction"));
    connect(remove, &QAction::triggered, m_view, &TrafficSlaView::removeSelectedHostTypeSlas);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(m_view);
}

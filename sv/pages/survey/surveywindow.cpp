/*
 * Joins the drawing, the networks dock and the page's button to the survey. Toggling the button
 * starts or finishes the survey, and the survey's signals set the button's text, icon and check
 * mark in return. m_following separates the two directions, so that a change made by the program
 * is not taken for a press. Choices in the networks tree go to the feedback, whose selection the
 * first measured cycle also sets.
 */
#include "surveywindow.h"

#include "app/survey.h"
#include "document/feedback.h"
#include "document/result.h"
#include "networkstree.h"
#include "pagekit/mappingeditor.h"
#include "pagekit/mode.h"
#include "pagekit/pagemodel.h"
#include "pagekit/themeicon.h"
#include "surveywidget.h"

#include <QDockWidget>

SurveyWindow::SurveyWindow(ModeAction *surveyAction)
    : AreaWindow(QStringLiteral("Survey")), m_surveyWidget(new SurveyWidget(this)),
      m_mappingEditor(new MappingEditor(this, this)), m_surveyAction(surveyAction)
{
    setAreaWidget(m_surveyWidget);
    m_surveyAction->setCheckable(true);
    connect(m_surveyAction, &QAction::toggled, this, &SurveyWindow::toggleSurveyor);

    auto *dock = new QDockWidget(QStringLiteral("Networks"), this);
    // Without the closable feature the dock has no close button; it can only be moved or floated.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_networks = new NetworksTree(dock);
    dock->setWidget(m_networks);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    connect(m_networks, &NetworksTree::ssidSelected, this, &SurveyWindow::changeSsid);
    connect(m_networks, &NetworksTree::bssidSelected, this, &SurveyWindow::changeBssid);

    if (Survey *control = PageModel::survey()) {
        connect(control, &Survey::started, this, &SurveyWindow::surveyStarted);
        connect(control, &Survey::measured, this, &SurveyWindow::surveyMeasured);
        connect(control, &Survey::finished, this, &SurveyWindow::surveyStopped);
        connect(control, &Survey::startFailed, this, &SurveyWindow::surveyStopped);
    }
    // Gives the button its first text, icon and unchecked state by the same path as a finished
    // survey.
    surveyStopped();
}

void SurveyWindow::toggleSurveyor(bool enabled)
{
    Survey *control = PageModel::survey();
    // setChecked emits toggled as well; without m_following, showing a started survey would call
    // start once more.
    if (!control || m_following)
        return;
    if (!enabled) {
        control->finish();
        return;
    }
    control->start();
    // Without an area or a configuration nothing starts: the button says so at once.
    if (!control->isBusy())
        setButtonChecked(false);
}

// The button follows the survey without asking it for anything.
void SurveyWindow::setButtonChecked(bool checked)
{
    // The slot runs inside setChecked, so the flag needs to be up only for that one call.
    m_following = true;
    m_surveyAction->setChecked(checked);
    m_following = false;
}

void SurveyWindow::showButton(const QString &text, const QString &iconName)
{
    m_surveyAction->setText(text);
    m_surveyAction->setToolTip(text);
    m_surveyAction->setIcon(themeIcon(iconName));
}

void SurveyWindow::surveyStarted()
{
    showButton(QStringLiteral("Stop Assessment"), QStringLiteral("media-playback-stop"));
    setButtonChecked(true);
}

// Also after a start that failed: the button is a start button again, unchecked.
void SurveyWindow::surveyStopped()
{
    showButton(QStringLiteral("Start Assessment"), QStringLiteral("media-record"));
    setButtonChecked(false);
}

void SurveyWindow::surveyMeasured(int cycle)
{
    Survey *control = PageModel::survey();
    // Only the first cycle picks a network; later ones leave alone what the user has chosen since.
    if (cycle != 1 || !control || !control->result())
        return;
    const QStringList clients = control->result()->clients();
    // The network of the first client listed becomes the feedback's selection; without clients the
    // selection stays as it was.
    if (!clients.isEmpty())
        changeSsid(control->result()->serviceSet(clients.first()));
}

void SurveyWindow::changeSsid(const QString &ssid)
{
    if (Survey *control = PageModel::survey())
        control->feedback()->selectServiceSet(ssid);
}

void SurveyWindow::changeBssid(const QString &bssid)
{
    if (Survey *control = PageModel::survey())
        control->feedback()->selectAccessPoint(bssid);
}

void SurveyWindow::sceneDropped(AreaScene *scene)
{
    m_surveyWidget->takeItemsFrom(scene);
}

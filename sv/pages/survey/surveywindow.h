#pragma once

#include "pagekit/areawindow.h"

class MappingEditor;
class ModeAction;
class NetworksTree;
class SurveyWidget;

// The Survey page: the drawing of the survey's area where each click measures a
// cycle, the networks seen in a dock, and the page's button as the start/stop toggle.
class SurveyWindow : public AreaWindow
{
    Q_OBJECT
public:
    explicit SurveyWindow(ModeAction *surveyAction);

    SurveyWidget *surveyWidget() const { return m_surveyWidget; }
    NetworksTree *networksTree() const { return m_networks; }
    MappingEditor *mappingEditor() const { return m_mappingEditor; }

public slots:
    void toggleSurveyor(bool enabled);

private slots:
    void surveyStarted();
    void surveyStopped();
    void surveyMeasured(int cycle);
    void changeSsid(const QString &ssid);
    void changeBssid(const QString &bssid);

protected:
    void sceneDropped(AreaScene *scene) override;

private:
    void showButton(const QString &text, const QString &iconName);
    void setButtonChecked(bool checked);

    SurveyWidget *m_surveyWidget;
    MappingEditor *m_mappingEditor;
    ModeAction *m_surveyAction;
    NetworksTree *m_networks;
    bool m_following = false;
};

#pragma once

#include <QWidget>

class Config;

// The assessment information the report prints: site location, tester and test
// description of the project's first configuration, each stored when its field is left.
class SurveyInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SurveyInfoWidget(QWidget *parent = nullptr);

private slots:
    void onSiteLocationChanged();
    void onTestedByChanged();
    void onTestDescriptionChanged();
    void onProjectChanged();

private:
    void store(const char *editName, void (Config::*setter)(const QString &));
};

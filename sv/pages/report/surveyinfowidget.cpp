/*
 * Shows three editable texts of the current configuration and writes each back as soon as its
 * field is finished. The fields are not kept as members: each gets an object name when built, and
 * storing and refilling find it again by that name. The configuration is likewise fetched anew on
 * each use, so an edit goes to the project open at that moment. Without a configuration no field
 * is created, and the later lookups simply find nothing.
 */
#include "surveyinfowidget.h"

#include "base/trace.h"
#include "document/config.h"
#include "pagekit/pagemodel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

static int traceLevel = 1;

namespace {

// These names are the only link between a field and the code that reads or refills it, and the
// tests look the fields up by the same texts.
const char siteLocationEdit[] = "SiteLocationLineEdit";
const char testedByEdit[] = "TestedByLineEdit";
const char testDescriptionEdit[] = "TestDescLineEdit";

} // namespace

SurveyInfoWidget::SurveyInfoWidget(QWidget *parent) : QWidget(parent)
{
    PageModel::connectProjectChanged(this, &SurveyInfoWidget::onProjectChanged);
    auto *grid = new QGridLayout(this);
    Config *config = PageModel::config();
    // Leaving here keeps the widget empty. A later project change does not add the rows, since
    // onProjectChanged() only fills fields that exist.
    if (!config) {
        SV_TRACE_DEBUG << "Unable to populate site information: No active config";
        return;
    }
    const auto addRow = [&](int row, const QString &label, const char *name, const QString &text,
                            void (SurveyInfoWidget::*slot)()) {
        grid->addWidget(new QLabel(label, this), row, 0);
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(QLatin1String(name));
        // The signal comes on Return or when the field loses focus, not on each keystroke.
        connect(edit, &QLineEdit::editingFinished, this, slot);
        grid->addWidget(edit, row, 1);
    };
    addRow(0, QStringLiteral("Site Location: "), siteLocationEdit, config->siteLocation(),
           &SurveyInfoWidget::onSiteLocationChanged);
    addRow(1, QStringLiteral("Tested By: "), testedByEdit, config->testedBy(), &SurveyInfoWidget::onTestedByChanged);
    addRow(2, QStringLiteral("Test Description: "), testDescriptionEdit, config->testDescription(),
           &SurveyInfoWidget::onTestDescriptionChanged);
    // The note sits in row 3 and spans both columns.
    grid->addWidget(new QLabel(QStringLiteral("\nThese settings are used for the Sitrova assessment report.\nAfter "
                                              "changing the information settings, any new report will include the "
                                              "revised information."),
                               this),
                    3, 0, 1, 2);
    // The empty row 4 takes the spare height, which keeps the rows above together at the top.
    grid->setRowStretch(4, 1);
}

void SurveyInfoWidget::store(const char *editName, void (Config::*setter)(const QString &))
{
    Config *config = PageModel::config();
    auto *edit = findChild<QLineEdit *>(QLatin1String(editName));
    // The setter is a pointer to a member of Config, so one function serves all three fields.
    if (config && edit)
        (config->*setter)(edit->text());
}

void SurveyInfoWidget::onSiteLocationChanged()
{
    store(siteLocationEdit, &Config::setSiteLocation);
}

void SurveyInfoWidget::onTestedByChanged()
{
    store(testedByEdit, &Config::setTestedBy);
}

void SurveyInfoWidget::onTestDescriptionChanged()
{
    store(testDescriptionEdit, &Config::setTestDescription);
}

void SurveyInfoWidget::onProjectChanged()
{
    Config *config = PageModel::config();
    auto *site = findChild<QLineEdit *>(QLatin1String(siteLocationEdit));
    auto *tester = findChild<QLineEdit *>(QLatin1String(testedByEdit));
    auto *description = findChild<QLineEdit *>(QLatin1String(testDescriptionEdit));
    // Either all fields are refilled or none is, so the widget does not mix the texts of two
    // projects.
    if (!config || !site || !tester || !description)
        return;
    // Setting text from code does not emit editingFinished, so refilling does not store the values
    // back.
    site->setText(config->siteLocation());
    tester->setText(config->testedBy());
    description->setText(config->testDescription());
}

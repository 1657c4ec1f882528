/*
 * Fills the wizard with four empty pages that it owns.
 */
#include "resultmergewizard.h"

#include <QWizardPage>

ResultMergeWizard::ResultMergeWizard(QWidget *parent) : QWizard(parent)
{
    for (int page = 0; page < 4; ++page)
        addPage(new QWizardPage(this));
}

#pragma once

#include <QWizard>

// The wizard for merging assessments: four pages, none of them holding anything yet.
class ResultMergeWizard : public QWizard
{
    Q_OBJECT
public:
    explicit ResultMergeWizard(QWidget *parent = nullptr);
};

/*
 * Declares the record whose constructor fills in the page's window and action.
 */
#pragma once

#include "pagekit/mode.h"

class QItemSelectionModel;
class ResultsModel;

// The "Report" page's record.
struct ReportMode : Mode
{
    ReportMode(ResultsModel *resultsModel, QItemSelectionModel *selectionModel);
};

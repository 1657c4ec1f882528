/*
 * Declares the mode whose constructor fills the fields inherited from Mode.
 */
#pragma once

#include "pagekit/mode.h"

class QItemSelectionModel;
class ResultsModel;

// The "Analysis" page's record.
struct AnalysisMode : Mode
{
    AnalysisMode(QMenu *analysisMenu, ResultsModel *resultsModel, QItemSelectionModel *selectionModel);
};

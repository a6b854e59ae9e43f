#pragma once
// The preferences (config/preferences.h) as the model holds them: applied at
// the start, gathered for saving; and the keys of the chart height, the
// lower pane and the save.

#include <utility>

#include "config/preferences.h"
#include "monitor/model/messages.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// The model with the preferences of the settings file; a theme other than
// "auto" settles the background at once.
void applyPreferences(Model& m, const Preferences& prefs);

// What the model's state says the preferences are now.
Preferences preferencesOf(const Model& m);

// The least height of a chart cell for the model's chart height.
int chartCellMinHeight(const Model& m);

// Whether the layout gives the lower pane its rows: unless hidden, and
// always for the help and for the message that there are no jobs.
bool lowerPaneShown(const Model& m);

// The next chart height ("g"): the grid, 10 rows, 16 rows, the grid.
void cycleChartHeight(Model& m);

// Hides or shows the lower pane ("p"); the focus leaves a pane it hides.
void toggleLowerPane(Model& m);

// Saves the preferences through Model::choices.store on a background task
// ("S"); the status bar says how it went.
std::pair<Model, Cmd> saveSettings(Model m);

}  // namespace orvik::monitor

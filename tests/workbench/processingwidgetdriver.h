#pragma once

#include <QVector>

class SpectrumProcessingWidget;

// Lets the widget carry out what this event-loop turn asked of it: it
// redraws and searches once at the end of the turn.
void endOfTurn();

// Selects the table rows of the given library rows (adding to the selection)
// and lets the widget redraw at the end of the event-loop turn.
void selectLibraryRows(SpectrumProcessingWidget &w, const QVector<int> &libraryRows);

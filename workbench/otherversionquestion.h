#pragma once

class QWidget;
class SaveData;

// Before a save of data over its folder (data.path()), which another program
// stored since data was loaded from or stored to it: asks whether to replace
// that version, saying how its points differ from data's. True when nothing
// stands in the way (no such version, or the user saves all the same),
// false when the user cancels.
bool mayReplaceOtherVersion(QWidget *parent, const SaveData &data);

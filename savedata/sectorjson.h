#pragma once

#include "savedatasector.h"

#include <QJsonObject>

// A location's entry in the "sectors" list of "metadata.json": what is
// written of it, and what is read from an entry (a missing key reads empty).
QJsonObject sectorToJson(const SaveDataSector &sector);
void readSectorJson(const QJsonObject &object, SaveDataSector &sector);

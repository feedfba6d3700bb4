/*
 * Tells whether a location holds anything worth storing; writeFolder() skips every location for
 * which it returns true.
 */
#include "savedatasector.h"

bool SaveDataSector::isEmpty() const
{
    const RamanData<Wavenumbers> &raw = exposure_data.rawSpectrum;
    return with_laser.isNull() && (raw.x.isEmpty() || raw.y.isEmpty()) && identification_data.searchresult.isNull()
           && identification_data.mineral_final_identification.isEmpty();
}

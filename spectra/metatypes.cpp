/*
 * Registers two RamanData types and Chemistry with Qt's meta-type system, before queued
 * connections carry them.
 */
#include "metatypes.h"

#include "chemistry.h"
#include "ramandata.h"

void registerSpectraMetaTypes()
{
    qRegisterMetaType<RamanData<RawPixels>>("RamanData<RawPixels>");
    qRegisterMetaType<RamanData<Wavenumbers>>("RamanData<Wavenumbers>");
    qRegisterMetaType<Chemistry>("Chemistry");
}

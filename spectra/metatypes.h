#pragma once

// Registers the spectrum value types for queued signals and item data under
// the names used in signal signatures ("RamanData<RawPixels>", "Chemistry").
void registerSpectraMetaTypes();

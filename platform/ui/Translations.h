#pragma once

namespace lumivo::platform {

// Registers the built-in translations (":/translations/lumivo_<language>.qm"). They live in a static library,
// so they are registered by hand before the first look-up.
void InitTranslationResources();

} // namespace lumivo::platform

#include "platform/ui/Translations.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE declares a global function: it must be used outside any namespace.
static void RegisterTranslationResources() { Q_INIT_RESOURCE(lumivo_translations); }

namespace lumivo::platform {

void InitTranslationResources() { RegisterTranslationResources(); }

} // namespace lumivo::platform

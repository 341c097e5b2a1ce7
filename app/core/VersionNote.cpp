// The version of the program, carried in the executable as a note that the about box reads back.
#include "platform/core/uGetFileVersion.h"

LUMIVO_DEFINE_VERSION_NOTE(LUMIVO_VERSION_MAJOR, LUMIVO_VERSION_MINOR, LUMIVO_VERSION_RELEASE, LUMIVO_VERSION_BUILD, "1.0")

// The early import where model files cannot be imported: nothing is ever started.
#include "viewer/EarlyImport.h"

void StartEarlyImport(const std::string&, int32_t) {}

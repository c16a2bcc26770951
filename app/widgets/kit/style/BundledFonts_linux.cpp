/*
 * An empty load: no bundled fonts are registered on this platform.
 */
#include "widgets/kit/style/BundledFonts.h"

void BundledFonts::load()
{}

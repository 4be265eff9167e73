/*
 * Registers the spanning-tree port mode map with Mdl's reflection.
 */
#include "models/Stp.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Stp::PortModeConfig);

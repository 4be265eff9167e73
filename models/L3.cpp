/*
 * Registers the directory of interface VRFs with Mdl's reflection.
 */
#include "models/L3.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(L3::Intf::ConfigDir);

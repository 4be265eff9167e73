/*
 * Registers the map from VRFs to interfaces with Mdl's reflection.
 */
#include "models/Roux.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Roux::VrfToIntfMap);

/*
 * Registers the VlanToVniMap model with Mdl; there is no logic here.
 */
#include "vti/VlanToVniMap.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Vxlan::VlanToVniMap);

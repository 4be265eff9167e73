/*
 * Registers the MLAG configuration, state and shared VXLAN status with Mdl's reflection.
 */
#include "models/Mlag.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Mlag::Config, Mlag::Status, Mlag::VxlanStatus);

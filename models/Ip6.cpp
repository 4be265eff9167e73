/*
 * Registers the root of the IPv6 configuration with Mdl's reflection.
 */
#include "models/Ip6.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Ip6::Config);

/*
 * Registers the configuration and error directories of VLAN interfaces with Mdl's reflection.
 */
#include "models/Interface.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Interface::VlanIntfConfigDir, Interface::VlanIntfConfigErrorDir);

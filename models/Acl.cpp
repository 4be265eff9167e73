/*
 * Registers the model of a source's access lists with Mdl.
 */
#include "models/Acl.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Acl::IntfConfig);

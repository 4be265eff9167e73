/*
 * Registers the remote host table and its announcement with Mdl's reflection.
 */
#include "models/L2Rib.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(L2Rib::HostInput, L2Rib::SourceDirEntry);

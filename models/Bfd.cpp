/*
 * Registers the tunnel application's configuration and the session status with Mdl.
 */
#include "models/Bfd.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Bfd::VxlanTunnelAppConfig, Bfd::StatusPeer);

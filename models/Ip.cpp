/*
 * Registers the IPv4 configuration, error and status roots with Mdl's reflection.
 */
#include "models/Ip.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Ip::Config, Ip::IpConfigError, Ip::Status);

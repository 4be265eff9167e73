/*
 * Registers the route input and the first-hop redundancy models with Mdl's reflection.
 */
#include "models/Routing.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Routing::RouteInput, Routing::Fhrp::DynAnygwConfig, Routing::Fhrp::DynAnygwConfigError,
                    Routing::Fhrp::VirtualRouterMacStatus, Routing::Fhrp::StatusV4, Routing::Fhrp::StatusV6);

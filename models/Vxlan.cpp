/*
 * Registers the VXLAN configuration, status, counter-request and SVI-request models with Mdl's
 * reflection.
 */
#include "models/Vxlan.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Vxlan::VtiConfigDir, Vxlan::VtiStatusDir, Vxlan::VxlanClientConfig, Vxlan::LRVniToLocalIpMap,
                    Vxlan::VxlanConfigDir, Vxlan::VxlanCounterConfigDir, Vxlan::VxlanStatusDir, Vxlan::VniSviConfig);

/*
 * Registers the bridging models with Mdl's reflection; types held only as children, such as
 * FdbStatus, are not listed.
 */
#include "models/Bridging.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Bridging::Config, Bridging::HwCapabilities, Bridging::Status, Bridging::InternalVlanConfigDir,
                    Bridging::InternalVlanStatusDir, Bridging::Input::Config, Bridging::Input::AllowedVlans,
                    Bridging::Input::VlanIdSet, Ramtab::Bridging::Status);

// The catalogue of messages for the operator. Log watchers match on these texts to the letter.

#include "agent/Util.h"

using Mdl::LogSeverity;

namespace {

// Shared by the four messages about a VLAN that is allocated internally or to the peer link, so an
// edit here changes the text of all four.
constexpr char const* changeTheVlan = "Change the VLAN configured in the mapping.";
// Shared by the two messages about a conflict with the CLI. It allows for a deliberate override,
// which fits their severity of `info`.
constexpr char const* verifyOrOverride =
    "Verify the dynamic VLAN to VNI mapping source or change the configured VLAN to VNI mapping. If you are "
    "deliberately overriding the dynamic configuration, no action is required";

}  // namespace

// Arguments are the source, then the interface name as received. `resolvePort` logs it for a name
// that does not parse, and `validMapping` for a port that has no switchport configuration. The
// handles are `const` at namespace scope, which would keep them private to this source; the
// `extern` declarations in the included header give them external linkage.
Mdl::LogHandle const VXLAN_DYNA_INVALID_PORT_NAME{
    .name = "VXLAN_DYNA_INVALID_PORT_NAME",
    .severity = LogSeverity::warning,
    .format = "Dynamic Port-VLAN pair from %s has been ignored: unknown interface name %s.",
    .explanation = "A dynamic Port-VLAN pair has been ignored because the interface name is invalid.",
    .recommendedAction = "Verify the Port-VLAN pair from the source.",
};

// Arguments are the source, the kind of VLAN and the kind of port. The last one brings its own
// article, because the format has none before `port`: `modeSuits` passes `non-zero` and `an
// access`, which gives "a non-zero VLAN config cannot be applied to an access port".
Mdl::LogHandle const VXLAN_DYNA_VLANVNI_INVALID_CONFIG{
    .name = "VXLAN_DYNA_VLANVNI_INVALID_CONFIG",
    .severity = LogSeverity::warning,
    .format = "Dynamic VLAN to VNI mapping from %s has been ignored: a %s VLAN config cannot be applied to %s port.",
    .explanation =
        "A dynamic VLAN to VNI mapping has been ignored because we currently only support non-zero VLAN "
        "mappings on trunk ports and zero VLAN mappings on access ports.",
    .recommendedAction =
        "Verify the dynamic VLAN to VNI mapping source or change the switch port mode of the interface.",
};

// Arguments are the source and the VLAN. `validMapping` logs it after the port and its mode have
// been accepted, so a pair that fails on both counts is reported for its port only.
Mdl::LogHandle const VXLAN_DYNA_VLANVNI_INVALID_CONFIG_INTERNAL{
    .name = "VXLAN_DYNA_VLANVNI_INVALID_CONFIG_INTERNAL",
    .severity = LogSeverity::warning,
    .format = "Dynamic VLAN to VNI mapping from %s has been ignored: VLAN %d has already been allocated internally.",
    .explanation =
        "A dynamic VLAN to VNI mapping has been ignored because the specified VLAN has already been "
        "internally reserved by a routed port.",
    .recommendedAction = changeTheVlan,
};

// Takes the same arguments as the message before, the source and the VLAN; only the owner of the
// VLAN differs.
Mdl::LogHandle const VXLAN_DYNA_VLANVNI_INVALID_CONFIG_PEERLINK{
    .name = "VXLAN_DYNA_VLANVNI_INVALID_CONFIG_PEERLINK",
    .severity = LogSeverity::warning,
    .format =
        "Dynamic VLAN to VNI mapping from %s has been ignored: VLAN %d has already been allocated to the MLAG "
        "peer link SVI.",
    .explanation =
        "A dynamic VLAN to VNI mapping has been ignored because the specified VLAN has already been "
        "allocated to the MLAG peer link SVI.",
    .recommendedAction = changeTheVlan,
};

// Arguments are the VLAN, the VNI, the source, the VTI, the VLAN again and the VNI that the CLI
// gives it. If VLAN 10 is to map to VNI 5000 but the CLI maps it to 6000, the numbers read 10,
// 5000, 10 and 6000.
Mdl::LogHandle const VXLAN_DYNA_VLANVNI_CONFLICT_CLI_VLAN{
    .name = "VXLAN_DYNA_VLANVNI_CONFLICT_CLI_VLAN",
    .severity = LogSeverity::info,
    .format =
        "Dynamic VLAN to VNI mapping (%d to %d) from %s on VTI %s has been ignored because VLAN %d has "
        "explicitly been mapped to a different VNI (%d).",
    .explanation =
        "A dynamic VLAN to VNI mapping has been ignored because the specified VLAN has been mapped to a "
        "different VNI through a CLI configuration.",
    .recommendedAction = verifyOrOverride,
};

// The mirror image of the message before, and its last two arguments change roles: first the VNI
// again, then the VLAN that the CLI maps to it. If VLAN 10 is to map to VNI 5000 but the CLI has
// VLAN 20 there, the numbers read 10, 5000, 5000 and 20. All are printed as plain numbers, so
// arguments in the wrong order would still give a plausible text.
Mdl::LogHandle const VXLAN_DYNA_VLANVNI_CONFLICT_CLI_VNI{
    .name = "VXLAN_DYNA_VLANVNI_CONFLICT_CLI_VNI",
    .severity = LogSeverity::info,
    .format =
        "Dynamic VLAN to VNI mapping (%d to %d) from %s on VTI %s has been ignored because VNI %d has explicitly "
        "been mapped by a different VLAN (%d).",
    .explanation =
        "A dynamic VLAN to VNI mapping has been ignored because the specified VNI has been mapped by a "
        "different VLAN through a CLI configuration.",
    .recommendedAction = verifyOrOverride,
};

// Arguments are the VLAN, the VNI, the source and the VTI of the ignored mapping, then the VLAN,
// the VNI and the source of the one it conflicts with. Neither side wins between dynamic sources:
// with 10 to 5000 from one and 10 to 6000 from another, the explanation says that both are
// ignored.
Mdl::LogHandle const VXLAN_DYNA_VLANVNI_CONFLICT_PEER{
    .name = "VXLAN_DYNA_VLANVNI_CONFLICT_PEER",
    .severity = LogSeverity::warning,
    .format =
        "Dynamic VLAN to VNI mapping (%d to %d) from %s on VTI %s has been ignored because it conflicts with "
        "other dynamic mappings (%d to %d from %s).",
    .explanation =
        "A dynamic VLAN to VNI mapping has been ignored because the specified VLAN has been dynamically mapped to a "
        "different VNI, or vice versa. All conflicting mappings from dynamic sources have been ignored.",
    .recommendedAction =
        "Verify the dynamic VLAN to VNI mapping sources, or configure the intended mapping directly "
        "using the CLI configuration for the VTI.",
};

// Arguments are the VNI, the ignored source, the same VNI again and the source that prevails.
// Unlike in a conflict between mappings, priority decides here, so one of the two uses stays in
// force.
Mdl::LogHandle const VXLAN_DYNA_VNI_CONFLICT_SOURCE{
    .name = "VXLAN_DYNA_VNI_CONFLICT_SOURCE",
    .severity = LogSeverity::warning,
    .format =
        "Dynamic use of VNI %d from %s has been ignored because it conflicts with other dynamic use of VNI %d "
        "from %s, which has higher priority.",
    .explanation =
        "A dynamic use of VNI has been ignored because the specified VNI is used by a different, higher "
        "priority, source.",
    .recommendedAction =
        "Verify the configuration of VNIs in the CLI, in controllers, and in EVPN and make sure they "
        "use different VNIs.",
};

// The counterpart of the message before, for when the prevailing source has given up the VNI. It
// takes three arguments, as the VNI appears only once: the VNI, the source restored and the source
// that had priority.
Mdl::LogHandle const VXLAN_DYNA_VNI_CONFLICT_REMOVED{
    .name = "VXLAN_DYNA_VNI_CONFLICT_REMOVED",
    .severity = LogSeverity::info,
    .format =
        "Dynamic use of VNI %d from %s has been restored after previously being ignoreddue to a higher priority "
        "input from %s.",
    .explanation =
        "A dynamic use of VNI has been restored due to the higher priority source of configuration for that "
        "VNI has stopped using it.",
    .recommendedAction = "No action is necessary.",
};

// The VLAN is the only argument. The mapping is configured, not dynamic, so there is no source to
// name as in the dynamic variant.
Mdl::LogHandle const VXLAN_STATIC_VLANVNI_INVALID_CONFIG_INTERNAL{
    .name = "VXLAN_STATIC_VLANVNI_INVALID_CONFIG_INTERNAL",
    .severity = LogSeverity::warning,
    .format = "Configured VLAN to VNI mapping has been ignored: VLAN %d has already been allocated internally.",
    .explanation =
        "A configured VLAN to VNI mapping has been ignored because the specified VLAN has already been "
        "internally reserved by a routed port.",
    .recommendedAction = changeTheVlan,
};

// Takes the VLAN alone, like the message before.
Mdl::LogHandle const VXLAN_STATIC_VLANVNI_INVALID_CONFIG_PEERLINK{
    .name = "VXLAN_STATIC_VLANVNI_INVALID_CONFIG_PEERLINK",
    .severity = LogSeverity::warning,
    .format =
        "Configured VLAN to VNI mapping has been ignored: VLAN %d has already been allocated to the MLAG peer "
        "link SVI.",
    .explanation =
        "A configured VLAN to VNI mapping has been ignored because the specified VLAN has already been "
        "allocated to the MLAG peer link SVI.",
    .recommendedAction = changeTheVlan,
};

// The argument is the VXLAN source interface, whose secondary addresses are at issue. It is the
// only message here with the severity `error`.
Mdl::LogHandle const VXLAN_INVALID_ANYGW_VTEP_ADDRESS{
    .name = "VXLAN_INVALID_ANYGW_VTEP_ADDRESS",
    .severity = LogSeverity::error,
    .format = "ANYGW VTEP configuration has been ignored due to multiple secondary IP addresses on %s. ",
    .explanation =
        "Configuration of ANYGW VTEP address is valid when there is only 1 secondary IP address on VXLAN "
        "source-interface",
    .recommendedAction = "Configure only 1 secondary IP address on VXLAN source-interface",
};

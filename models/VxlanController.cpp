/*
 * Registers only the outermost controller records; entities nested in them, such as VtepConfigV2,
 * are not listed.
 */
#include "models/VxlanController.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(VxlanController::VtepConfigDirV2, VxlanController::LRStatusV2, VxlanController::ErrorStatusV2,
                    VxlanController::VniStatusDirV2, VxlanController::VniFdbStatusV2, VxlanController::VtepStatusDirV2);

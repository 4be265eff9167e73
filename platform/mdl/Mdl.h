#pragma once

// Everything that a model or a state machine needs of the runtime.

#include "platform/mdl/ActivityFacility.h"
#include "platform/mdl/Attributes.h"
#include "platform/mdl/Bounded.h"
#include "platform/mdl/Dir.h"
#include "platform/mdl/Log.h"
#include "platform/mdl/StateMachine.h"
#include "platform/mdl/Trace.h"
#include "platform/mdl/Type.h"
#include "platform/mdl/Value.h"

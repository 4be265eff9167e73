/*
 * Registers the model of the shared-memory ARP table with Mdl.
 */
#include "models/Arp.h"

#include "platform/mdl/Reflection.h"

MDL_REGISTER_MODELS(Arp::Table::Status);

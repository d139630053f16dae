/*
 * Swapping bridges hands back the old one, so a caller can restore it.
 */
#include "host/HostBridge.h"

HostBridge* HostBridgeActive = nullptr;

HostBridge* SetHostBridge(HostBridge* bridge) {
  HostBridge* previous = HostBridgeActive;
  HostBridgeActive = bridge;
  return previous;
}

// Interim definitions of the connection layer's operations. Until it lands, the connection goes
// straight to the host and server messages get no look of their own before the screens see them.
// The definitions are weak: the connection layer's own definitions take their place when it is linked,
// and this file is deleted once it has landed.
#include "frame/VexelUtil.h"
#include "host/JniUtils.h"

__attribute__((weak)) void VexelUtil::SocketConnect() { JniUtils::SocketConnectJNI(); }

__attribute__((weak)) void VexelUtil::SocketDisconnect(bool forgetRoom) {
  (void)forgetRoom;
  JniUtils::SocketDisconnectJNI();
}

__attribute__((weak)) void VexelUtil::HandleGenericSocketMsg(const std::string& message) { (void)message; }

// Interim definitions of the connection layer's operations. Until it lands, the connection goes
// straight to the host and server messages get no look of their own before the screens see them.
// This file is deleted when the connection layer defines these operations itself.
#include "frame/VexelUtil.h"
#include "host/JniUtils.h"

void VexelUtil::SocketConnect() { JniUtils::SocketConnectJNI(); }

void VexelUtil::SocketDisconnect(bool forgetRoom) {
  (void)forgetRoom;
  JniUtils::SocketDisconnectJNI();
}

void VexelUtil::HandleGenericSocketMsg(const std::string& message) { (void)message; }

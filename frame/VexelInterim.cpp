// Interim definitions of operations that belong to the connection layer and the profile screen.
// Until those land, the connection goes straight to the host and nothing else happens; this file is
// deleted when they define these operations themselves.
#include "frame/VexelUtil.h"
#include "host/JniUtils.h"

void VexelUtil::SocketConnect() { JniUtils::SocketConnectJNI(); }

void VexelUtil::SocketDisconnect(bool forgetRoom) {
  (void)forgetRoom;
  JniUtils::SocketDisconnectJNI();
}

void VexelUtil::HandleGenericSocketMsg(const std::string& message) { (void)message; }

void VexelUtil::GetMyPlayer() {}

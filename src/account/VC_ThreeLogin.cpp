#include "account/VC_ThreeLogin.h"

namespace talvenor {

VC_ThreeLogin::VC_ThreeLogin(std::string nibName) : nibName_(std::move(nibName)) {}

void VC_ThreeLogin::btn_PimLogin() {}

void VC_ThreeLogin::btn_tarraLogin() {}

}  // namespace talvenor

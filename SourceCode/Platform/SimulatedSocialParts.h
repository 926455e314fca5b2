#pragma once
// The simulated pages, clients and hosts' answers under the development configuration's sign-ins.

#include "SocialSignIn.h"

#include <memory>

namespace simulated_parts {

void Register(SimulatedSocialSignIn* simulated);
void Unregister(SimulatedSocialSignIn* simulated);
SimulatedSocialSignIn* Registered(int network);
// The network's own controller over simulated parts.
std::unique_ptr<SocialSignInController> MakeController(int network);

}  // namespace simulated_parts

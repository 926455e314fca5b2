/*
 * Stores the settings, then registers each web controller whose settings are complete, handing
 * both the same hosts object. An incomplete one leaves its slot as it was.
 */
#include "SocialControllers.h"

#include "SocialHosts.h"
#include "SocialSignIn.h"
#include "TwitterController.h"
#include "VKontakteController.h"

void InstallSocialControllers(const SocialSettings& settings)
{
    SetSocialSettings(settings);
    auto hosts = std::make_shared<HTTPSocialHosts>();
    if (settings.HasVK())
        SetSocialController(VKontakteController::kNetwork, std::make_unique<VKontakteController>(hosts));
    if (settings.HasMicroblog())
        SetSocialController(TwitterController::kNetwork, std::make_unique<TwitterController>(hosts));
}

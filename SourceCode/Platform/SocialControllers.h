#pragma once
// The product's sign-in controllers: the web sign-ins whose settings are complete, over the system
// browser and HTTPClient. The networks' own clients do not exist here, so Facebook and Google get
// none (a sign-in there fails at once).

#include "SocialSettings.h"

void InstallSocialControllers(const SocialSettings& settings);

#pragma once

class _QNNetworkServices;

// The developer file of the simulated store and ad networks, in the data folder.
constexpr const char* kCommerceDeveloperFile = "dev_commerce.json";

// No store or ad network serves a desktop: in the development configuration, against a game server
// on a loopback address and with the developer file present, the simulated ones are installed;
// otherwise none (product information fails, no ad is available).
void InstallCommerceBackEnds(_QNNetworkServices& services);
// Removes them, before the main loop they run on may go.
void RemoveCommerceBackEnds();

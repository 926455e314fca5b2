#pragma once
// Facts about the machine the game runs on.

#include <string>

class UIDeviceHardware {
public:
  // The model identifier: the machine architecture the kernel reports (for example "x86_64").
  static std::string Platform();
};

/*
 * Asks the kernel for the machine architecture, with "unknown" as the fallback.
 */
#include "UIDeviceHardware.h"

#include <sys/utsname.h>

std::string UIDeviceHardware::Platform() {
  utsname names{};
  if (uname(&names) != 0 || names.machine[0] == '\0') return "unknown";
  return names.machine;
}

#pragma once
// The device fingerprint sent with the login: "v1_" and the SHA-1 (40 lower-case hexadecimal digits)
// of eleven device facts joined by ",". A fact the system cannot give is an empty part.

#include <string>
#include <vector>

class Fingerprint {
public:
  static std::string GetFingerprint();
  // "v1_" + hex SHA-1 of the UTF-8 raw text.
  static std::string FromRawString(const std::string& raw);
  static std::string BuildRawString();

  // The facts.
  static std::string DeviceName();
  static std::string ModelText();
  static std::string TimeZoneName();
  static std::string DiskSpace();
  static std::string LocaleIdentifier();
  static std::string CanOpenApps();
  static std::string LanguageList();
  static std::string CarrierInfo();
  static std::string MessageConfigs();

  // The 32 URL schemes CanOpenApps asks about, in order.
  static const std::vector<std::string>& ProbedSchemes();
};

// The platform version that chooses the interface layer. DASKEL_PLATFORM_VERSION gives it as
// "major.minor"; unset or empty, the system qualifies as 6.1; any other text cannot be read.
#pragma once

struct AmbPlatformVersion {
    bool known;
    unsigned major;
    unsigned minor;
};

AmbPlatformVersion amb_OS_platformVersion();
AmbPlatformVersion amb_parse_platform_version(const char *text);
// The XP layer runs on 5.1 and 5.2 and when the version cannot be read.
bool amb_is_xp_version(const AmbPlatformVersion &version);
bool amb_OS_isXP();

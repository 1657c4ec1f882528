/*
 * Turns an environment setting into a version, and the version into the choice of interface layer,
 * afresh on each call.
 */
#include "osversion.h"

#include <cstdio>
#include <cstdlib>

AmbPlatformVersion amb_parse_platform_version(const char *text)
{
    if (!text || !*text)
        return {true, 6, 1};
    unsigned major = 0, minor = 0;
    char tail;
    // The %c catches trailing text: "6.1" converts two fields, "6.1x" three and "6" one, so just
    // the first passes.
    if (sscanf(text, "%u.%u%c", &major, &minor, &tail) != 2)
        return {false, 0, 0};
    return {true, major, minor};
}

AmbPlatformVersion amb_OS_platformVersion()
{
    return amb_parse_platform_version(getenv("DASKEL_PLATFORM_VERSION"));
}

bool amb_is_xp_version(const AmbPlatformVersion &v)
{
    return !v.known || (v.major == 5 && (v.minor == 1 || v.minor == 2));
}

bool amb_OS_isXP()
{
    return amb_is_xp_version(amb_OS_platformVersion());
}

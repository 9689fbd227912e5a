#pragma once
// The "Manifest.plist" of an iOS 9 backup of a device with apps apps, the
// largest property list a backup holds: the device's lockdown values and,
// per app, its bundle, path, DRM info, store metadata and icon (300 apps:
// 11.8 MB binary, 17.0 MB XML, as libplist writes them). The same list on
// every call.
#include "CFType.h"

CFType manifestOf(int apps);

#pragma once
// The installed user applications, through "com.apple.mobile.installation_proxy".
#include "IOSAppEntry.h"

#include <QList>

// Sorted by name in lower case. Never throws: a service that cannot be
// started gives an empty list, a failure on the way the entries read until
// then, unsorted. Blocks the caller for the exchange.
QList<IOSAppEntry> listInstalledUserApps(const QString& device);

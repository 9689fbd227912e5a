/*
 * Empties a device's cache store before a fresh load, turning any thrown error into an error box.
 */
#include "DeviceLoads.h"

#include "localdb/AbsLocalDb.h"

#include <QFileInfo>

#include <exception>

bool emptyStore(AbsLocalDb& store) {
    try {
        if (QFileInfo::exists(store.filePath()))
            store.deleteDatabase();
        return true;
    } catch (const std::exception& e) {
        showErrorBox(e);
        return false;
    }
}

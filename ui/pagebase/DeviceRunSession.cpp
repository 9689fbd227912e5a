/*
 * A valid last-load time means done; setLoaded follows only a successful load.
 */
#include "DeviceRunSession.h"

bool DeviceRunSession::loadOnce(DeviceTreeNodeType kind, const std::function<bool()>& load) {
    if (lastLoad(kind).isValid())
        return true;
    if (!load())
        return false;
    setLoaded(kind);
    return true;
}

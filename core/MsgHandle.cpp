#include "MsgHandle.h"

QString _MsgHandle::displayName(bool withId) const {
    if (_ct_name.isEmpty())
        return id;
    return withId ? QStringLiteral("%1 (%2)").arg(_ct_name, id) : _ct_name;
}

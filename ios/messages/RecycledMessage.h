#pragma once
// A message salvaged from a message database's deleted data, as the recycle
// database keeps it: the message and the conversation identifier and sender
// address that the salvage found for it (either may be empty).
#include "core/MsgMessage.h"

#include <QString>

struct _RecycledMessage : _MsgMessage {
    QString chat_identifier;
    QString handle;
};

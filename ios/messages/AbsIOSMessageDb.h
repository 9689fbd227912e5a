#pragma once
// A message database in the layout of one generation of the iPhone's
// message store (5: the older layout, 6: iOS 6 and later).
#include "ios/messages/AbsMessageDb.h"

#include <QString>

class AbsIOSMessageDb : public AbsMessageDb {
public:
    AbsIOSMessageDb() = default;
    ~AbsIOSMessageDb() override = default;

    virtual int version() const = 0;

    // The generation of the message database at path: 6 when it holds the
    // tables chat, handle, chat_handle_join, message and chat_message_join;
    // 5 when it holds the older layout's message, msg_group, group_member and
    // msg_pieces. Otherwise throws std::runtime_error "invalid IOS db.".
    // Opens the file read-only and writes nothing; a file that cannot be
    // opened or is no database throws the SQLite layer's error. Any thread.
    static int detectVersion(const QString& path);
};

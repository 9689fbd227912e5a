#pragma once
// The picture of a contact card sent as a message attachment, for the
// conversation pages and printed conversations.
#include <QString>

// Path of a 200 x 90 pixel JPEG of the first card of the vCard file at path
// (photo, name, first phone number and e-mail address), made on first use
// in the private message-picture folder and named by the MD5 of the path.
// When the file cannot be read or holds no card, no picture is made and the
// path is still returned. Callable from any thread; never throws.
QString renderVCardImage(const QString& path);

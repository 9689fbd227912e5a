#pragma once
// The picture of a contact card sent as a message attachment, for the
// conversation pages and printed conversations.
#include <QString>

// Path of a 200 x 90 pixel JPEG of the first card of the vCard file at path
// (photo, name, job, birthday, up to four phone numbers, e-mail address and
// postal address), made on first use in the private message-picture folder
// and named by the MD5 of the path: later calls return it without reading
// the vCard again. "" when the file cannot be read or holds no card; a
// picture that could not be saved leaves the path naming no file. Callable
// from any thread; never throws.
QString renderVCardImage(const QString& path);

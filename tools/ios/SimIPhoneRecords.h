#pragma once
// The sample iPhone's contacts, calendars, notes and bookmarks as its
// synchronisation service sends them (SimIPhone::kSyncRecordsFile), written
// from the record layouts the loaders read: two contacts (the people of
// the sample's address book, one with the number the Android sample also
// knows), a calendar with two events, two notes with the times they were
// written and last changed, and two bookmarks, one in a folder.
#include <QDir>

namespace simiphonerecords {

// Writes the records file into deviceFolder. Throws on a failed write.
void write(const QDir& deviceFolder);

}  // namespace simiphonerecords

#pragma once
// The type of every node of the main window's device tree. Types 6 to 19 are
// the data kinds a page shows; the pages name their kind by them.

enum DeviceTreeNodeType : int {
    NodeDevices = 1,
    NodeLocalDatabases = 2,
    NodeIOSDevice = 3,
    NodeAndroidDevice = 4,
    NodeLocalDatabase = 5,
    NodeMessages = 6,
    NodeContacts = 7,
    NodeVoicemail = 8,
    NodeCalendar = 9,
    NodeNotes = 10,
    NodeCallHistory = 11,
    NodeRecordings = 12,
    NodeBookmarks = 13,
    NodeFileSystem = 14,
    NodePhotos = 15,
    NodeVideos = 16,
    NodeMusic = 17,
    NodePlaylists = 18,
    NodeRingtones = 19,
};

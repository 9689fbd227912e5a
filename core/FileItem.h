#pragma once
// One file or folder of a device's file tree. A folder owns its listed
// children; the creator of a top-level item owns it, and deleting it deletes
// its whole subtree. Items are not copyable (a copy would share the owned
// children).
#include <QDateTime>
#include <QList>
#include <QString>

struct _FileItem {
    _FileItem* parent = nullptr;  // the enclosing folder; not owned
    QString name;                 // last component of path
    QString text;                 // shown instead of name when not empty
    QString path;                 // full path; "/" for a root; empty for an entry that is no real folder
    bool isFolder = false;
    QDateTime time;               // last modification; null until listed
    qint64 size = 0;              // bytes; 0 until listed
    QList<_FileItem*> children;   // owned
    bool canImport = false;       // files from the computer may be copied in
    bool canExport = false;       // may be copied to the computer
    bool canDelete = false;       // may be deleted on the device
    QString appId;                // iOS application whose container holds the item

    // Does not append the item to parent->children: the creator does that.
    _FileItem(_FileItem* parent, bool isFolder, QString path, QString text, bool canImport, bool canExport,
              bool canDelete, QString appId = {});
    ~_FileItem();
    _FileItem(const _FileItem&) = delete;
    _FileItem& operator=(const _FileItem&) = delete;

    // Files (not folders) in the subtree, the item itself included.
    qint64 fileCount() const;
};

// Lower-cased names ascending (UTF-16 code units).
bool fileItemNameLessThan(const _FileItem* a, const _FileItem* b);

// How many folders below a device's root the tree walkers go: a device whose
// folders nest without end (a link it reports as a folder, a listing that
// names a folder inside itself) ends the walk with an error, not the stack.
inline constexpr qsizetype kMaxFolderDepth = 64;
// The path of the entry name of a device's folder listing: folder and name
// joined by "/" (not doubled after a folder ending in "/"). Empty when name
// could name the folder itself or a place outside it: an empty name, "." or
// "..", or one holding "/" or NUL. So every entry lies one level below its
// folder and a walk can neither loop nor climb.
QString entryPath(const QString& folder, const QString& name);
// Throws std::runtime_error "<folder>: folders nest deeper than 64 levels."
// when the entries of folder would lie more than kMaxFolderDepth folders
// below the root.
void checkFolderDepth(const QString& folder);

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

#pragma once
// The file tree of a device's file service as _FileItem nodes, and removal of
// a device path with everything below it. Both run on the caller's thread on
// a connection the caller owns. A folder that cannot be read, and one whose
// entries would lie more than kMaxFolderDepth (core/FileItem.h) folders
// below the root, throw std::runtime_error: an unreadable folder is never
// taken for an empty one, and a tree that nests without end ends the walk.
#include <QList>
#include <QString>

class AfcConnection;
struct _FileItem;

// The files and folders of folder in the device's order, each carrying
// appId; appended to parent's children (parent then owns them) when given.
QList<_FileItem*> listAfcFolder(AfcConnection& connection, const QString& folder, _FileItem* parent,
                                const QString& appId);
// True when path and everything below it are gone; the first failed
// removal stops with false.
bool removeAfcPathRecursively(AfcConnection& connection, const QString& path);

#pragma once
// The file tree of a device's file service as _FileItem nodes, and removal of
// a device path with everything below it. Both run on the caller's thread on
// a connection the caller owns; service failures never throw (an unreadable
// folder lists empty, a failed removal gives false).
#include <QList>
#include <QString>

class AfcConnection;
struct _FileItem;

// The files and folders of folder in the device's order, each carrying
// appId; appended to parent's children (parent then owns them) when given.
QList<_FileItem*> listAfcFolder(AfcConnection& connection, const QString& folder, _FileItem* parent,
                                const QString& appId);
// True when path and everything below it are gone; the first failure stops.
bool removeAfcPathRecursively(AfcConnection& connection, const QString& path);

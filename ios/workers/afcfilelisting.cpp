#include "afcfilelisting.h"

#include "core/FileItem.h"
#include "ios/device/AfcConnection.h"

QList<_FileItem*> listAfcFolder(AfcConnection& connection, const QString& folder, _FileItem* parent,
                                const QString& appId) {
    checkFolderDepth(folder);
    QList<_FileItem*> items;
    for (const AfcFileInfo& entry : connection.readFolder(folder)) {
        const QString path = entryPath(folder, entry.path.section(QLatin1Char('/'), -1));
        auto* item = new _FileItem(parent, entry.isDir(), path, QString(), true, true, true, appId);
        if (!entry.isDir()) {
            item->size = entry.size;
            item->time = entry.mtime;
        }
        items.append(item);
        if (parent)
            parent->children.append(item);
    }
    return items;
}

bool removeAfcPathRecursively(AfcConnection& connection, const QString& path) {
    const AfcFileInfo info = connection.stat(path);
    if (info.isDir()) {
        checkFolderDepth(path);
        for (const AfcFileInfo& entry : connection.readFolder(path)) {
            if (!removeAfcPathRecursively(connection, entryPath(path, entry.path.section(QLatin1Char('/'), -1))))
                return false;
        }
    }
    return connection.remove(path);
}

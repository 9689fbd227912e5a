#include "afcfilelisting.h"

#include "core/FileItem.h"
#include "ios/device/AfcConnection.h"

namespace {

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace

QList<_FileItem*> listAfcFolder(AfcConnection& connection, const QString& folder, _FileItem* parent,
                                const QString& appId) {
    QList<_FileItem*> items;
    for (const AfcFileInfo& entry : connection.list(folder)) {
        const QString path = joined(folder, entry.path.section(QLatin1Char('/'), -1));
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
    for (const AfcFileInfo& entry : connection.list(path)) {
        if (!removeAfcPathRecursively(connection, joined(path, entry.path.section(QLatin1Char('/'), -1))))
            return false;
    }
    return connection.remove(path);
}

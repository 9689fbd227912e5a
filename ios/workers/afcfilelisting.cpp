#include "afcfilelisting.h"

#include "core/FileItem.h"
#include "ios/device/AfcConnection.h"

#include <stdexcept>

namespace {

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The folders of path below the device's root.
qsizetype depthOf(const QString& path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size(); }

// A device whose folders nest without end (a link it reports as a folder)
// ends the walk with this error rather than the stack.
void checkDepth(const QString& folder) {
    if (depthOf(folder) >= kMaxAfcFolderDepth)
        throw std::runtime_error(QStringLiteral("%1: folders nest deeper than %2 levels.")
                                     .arg(folder)
                                     .arg(kMaxAfcFolderDepth)
                                     .toUtf8()
                                     .toStdString());
}

}  // namespace

QList<_FileItem*> listAfcFolder(AfcConnection& connection, const QString& folder, _FileItem* parent,
                                const QString& appId) {
    checkDepth(folder);
    QList<_FileItem*> items;
    for (const AfcFileInfo& entry : connection.readFolder(folder)) {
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
    const AfcFileInfo info = connection.stat(path);
    if (info.isDir()) {
        checkDepth(path);
        for (const AfcFileInfo& entry : connection.readFolder(path)) {
            if (!removeAfcPathRecursively(connection, joined(path, entry.path.section(QLatin1Char('/'), -1))))
                return false;
        }
    }
    return connection.remove(path);
}

#include "FileItem.h"

#include <QFileInfo>

#include <stdexcept>
#include <utility>

_FileItem::_FileItem(_FileItem* parent, bool isFolder, QString path, QString text, bool canImport, bool canExport,
                     bool canDelete, QString appId)
    : parent(parent),
      text(std::move(text)),
      path(std::move(path)),
      isFolder(isFolder),
      canImport(canImport),
      canExport(canExport),
      canDelete(canDelete),
      appId(std::move(appId)) {
    if (!this->path.isEmpty())
        name = QFileInfo(this->path).fileName();
}

_FileItem::~_FileItem() { qDeleteAll(children); }

qint64 _FileItem::fileCount() const {
    if (!isFolder)
        return 1;
    qint64 count = 0;
    for (const _FileItem* child : children)
        count += child->fileCount();
    return count;
}

bool fileItemNameLessThan(const _FileItem* a, const _FileItem* b) { return a->name.toLower() < b->name.toLower(); }

QString entryPath(const QString& folder, const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return {};
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

void checkFolderDepth(const QString& folder) {
    if (folder.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() >= kMaxFolderDepth)
        throw std::runtime_error(QStringLiteral("%1: folders nest deeper than %2 levels.")
                                     .arg(folder)
                                     .arg(kMaxFolderDepth)
                                     .toUtf8()
                                     .toStdString());
}

#include "FileUtils.h"

#include "BuildConfig.h"
#include "platform/UrlOpener.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <signal.h>
#include <utility>


namespace {

// The data root is fixed by the first call; the mutex makes a first call from
// several threads at once (tests, early workers) agree on one value.
QMutex& dataRootMutex() {
    static QMutex m;
    return m;
}

QString& cachedDataRoot() {
    static QString root;
    return root;
}

QString productId() { return QString::fromLatin1(buildconfig::productId); }

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The folder holds personal data: it and every folder made on the way to it
// are private from the start, and an existing one open to others is closed.
void makePrivateFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) {
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        if (info.isDir() && (info.permissions() & others) && !QFile::setPermissions(path, kOwnerOnly))
            qWarning() << "cannot make the data folder private:" << path;
        return;
    }
    QStringList missing;
    for (QString p = QDir::cleanPath(info.absoluteFilePath()); !QFileInfo::exists(p); p = QFileInfo(p).absolutePath()) {
        missing.prepend(p);
        if (QDir(p).isRoot())
            break;
    }
    for (const QString& p : std::as_const(missing))
        QDir().mkdir(p, kOwnerOnly);
}

}  // namespace

QString appDataBaseDir() {
    const QString parent = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(parent).filePath(QString::fromLatin1(buildconfig::brandFolder));
}

QString dataFolderRedirect() {
    QFile f(QDir(appDataBaseDir()).filePath(productId() + QStringLiteral(".redirect")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    // No trimming: a trailing line break names a folder that does not exist.
    const QString path = QString::fromUtf8(bytes);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {};
    return path;
}

QDir appDataDir() {
    QString root;
    {
        QMutexLocker lock(&dataRootMutex());
        QString& cached = cachedDataRoot();
        if (cached.isEmpty()) {
            QString parent = dataFolderRedirect();
            if (parent.isEmpty())
                parent = appDataBaseDir();
            cached = QDir(parent).filePath(productId());
        }
        root = cached;
    }
    makePrivateFolder(root);
    return QDir(root);
}

QDir localDatabasesDir() {
    const QString path = appDataDir().filePath(QStringLiteral("local_databases"));
    QDir().mkpath(path);
    return QDir(path);
}

void setDataFolderRedirect(const QString& path) {
    const QString base = appDataBaseDir();
    if (!QFileInfo(base).isDir())
        return;
    QFile f(QDir(base).filePath(productId() + QStringLiteral(".redirect")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(path.toUtf8());
}

QString uniqueFilePath(const QString& path) {
    return uniqueFilePath(path, [](const QString&) { return false; });
}

QString uniqueFilePath(const QString& path, const std::function<bool(const QString&)>& taken) {
    const auto isFree = [&taken](const QString& p) {
        return !QFileInfo::exists(p) && !QFileInfo(p).isSymLink() && !taken(p);
    };
    if (isFree(path))
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString rest = dot < 0 ? QString() : name.mid(dot);  // ".tar.gz", kept whole
    const QDir dir = info.dir();
    for (qint64 n = 1;; ++n) {
        const QString candidate = dir.filePath(QStringLiteral("%1(%2)%3").arg(base).arg(n).arg(rest));
        if (isFree(candidate))
            return candidate;
    }
}

QString uniqueName(const QString& name, QSet<QString>& used) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'), 1);
    const QString base = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot);
    QString unique = name;
    for (qint64 n = 1; used.contains(unique.toLower()); ++n)
        unique = QStringLiteral("%1(%2)%3").arg(base).arg(n).arg(suffix);
    used.insert(unique.toLower());
    return unique;
}

bool openInExplorer(const QString& folderPath) {
    return urlOpener().open(QUrl::fromLocalFile(QFileInfo(folderPath).absoluteFilePath()));
}

bool shellOpen(const QString& pathOrUrl) {
    const QUrl url(pathOrUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return urlOpener().open(url);
    if (scheme == QLatin1String("file") && url.isLocalFile())
        return urlOpener().open(url);
    // A bare path (no scheme, or a one-letter "scheme" that is a drive letter on other systems).
    if (scheme.isEmpty() && QFileInfo::exists(pathOrUrl))
        return urlOpener().open(QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath()));
    qWarning() << "refused to open" << pathOrUrl;
    return false;
}

namespace {

// The UTF-8 length of the code point that starts at text[i], and the code
// units it takes (a lone surrogate becomes the 3-byte replacement character).
std::pair<qsizetype, qsizetype> utf8Step(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80)
        return {1, 1};
    if (c < 0x800)
        return {2, 1};
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {4, 2};
    return {3, 1};
}

qsizetype utf8Size(QStringView text) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const auto [n, units] = utf8Step(text, i);
        bytes += n;
        i += units;
    }
    return bytes;
}

// The longest start of text that takes at most maxBytes in UTF-8, never
// ending inside a character.
QStringView leftUtf8(QStringView text, qsizetype maxBytes) {
    qsizetype bytes = 0, i = 0;
    while (i < text.size()) {
        const auto [n, units] = utf8Step(text, i);
        if (bytes + n > maxBytes)
            break;
        bytes += n;
        i += units;
    }
    return text.left(i);
}

// name cut to kMaxFileNameBytes, keeping an extension of a sensible length.
QString fitFileName(const QString& name) {
    if (utf8Size(name) <= kMaxFileNameBytes)
        return name;
    constexpr qsizetype kMaxExtensionBytes = 32;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QStringView extension = dot > 0 ? QStringView(name).mid(dot) : QStringView();
    const qsizetype extensionBytes = utf8Size(extension);
    if (extensionBytes > kMaxExtensionBytes)
        return leftUtf8(name, kMaxFileNameBytes).trimmed().toString();
    return leftUtf8(QStringView(name).left(dot), kMaxFileNameBytes - extensionBytes).trimmed().toString() +
           extension.toString();
}

}  // namespace

QString safeFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F && !QStringView(u"\\/:*?\"<>|").contains(c))
            out += c;
    out = fitFileName(out.trimmed());
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        return {};
    return out;
}

QString md5Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString md5Hex(const QString& text) { return md5Hex(text.toUtf8()); }

QString cacheFolderName(const QString& id) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    // A folder name holds at most 255 bytes: a longer id gets the hashed name too.
    constexpr qsizetype kNameMax = 255;
    if (id.size() <= kNameMax && plain.match(id).hasMatch() && id != QLatin1String(".") && id != QLatin1String(".."))
        return id;
    return md5Hex(id);
}

bool removeDirRecursively(const QString& folderPath) {
    const QFileInfo root(folderPath);
    if (root.isSymLink())  // the tree itself is a link: remove the link only
        return QFile::remove(folderPath);
    if (!root.isDir())
        return !root.exists();
    QDir dir(folderPath);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& e : entries) {
        if (e.isDir() && !e.isSymLink())
            removeDirRecursively(e.absoluteFilePath());
        else
            QFile::remove(e.absoluteFilePath());  // a link is removed, never followed
    }
    return QDir().rmdir(root.absoluteFilePath());
}

bool isInsideFolder(const QString& base, const QString& relative) {
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1Char('\\')))
        return false;
    const QString cleanBase = QDir::cleanPath(QFileInfo(base).absoluteFilePath());
    const QString joined = QDir::cleanPath(cleanBase + QLatin1Char('/') + relative);
    return joined.startsWith(cleanBase + QLatin1Char('/'));
}

QString processTempTemplate(const QString& prefix) {
    return QDir::temp().filePath(QStringLiteral("%1-%2-XXXXXX").arg(prefix).arg(QCoreApplication::applicationPid()));
}

void removeDeadProcessTemps(const QString& prefix) {
    const QRegularExpression name(QStringLiteral("^%1-(\\d+)-").arg(QRegularExpression::escape(prefix)));
    const QDir temp = QDir::temp();
    for (const QString& entry : temp.entryList({prefix + QStringLiteral("-*")},
                                               QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t pid = pid_t(name.match(entry).captured(1).toLongLong(&ok));
        const QString path = temp.absoluteFilePath(entry);
        if (ok && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH && !QFile::remove(path))
            removeDirRecursively(path);
    }
}

void fileutils_testing::resetDataRoot() {
    QMutexLocker lock(&dataRootMutex());
    cachedDataRoot().clear();
}

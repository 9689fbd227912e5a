#pragma once
// The data root and small file helpers shared by pages and workers. None of
// these throws; failures are as documented per function. Callable from any
// thread.
#include <QDir>
#include <QFile>
#include <QSet>
#include <QString>

#include <functional>

// The brand folder "QuilloBarte" under the user's data location.
QString appDataBaseDir();
// Target folder named by the redirect file, or empty when there is none or it
// names no existing folder.
QString dataFolderRedirect();
// The data root (created with mode 0700 when missing). The first call fixes
// it for the whole run.
QDir appDataDir();
// "local_databases" under the data root, created when missing.
QDir localDatabasesDir();
// Writes the redirect file; does nothing when the brand folder is missing.
void setDataFolderRedirect(const QString& path);

// path itself when free, else the first free "base(n).suffix" in the same
// folder, where base ends at the name's first dot ("a.tar.gz" -> "a(1).tar.gz").
QString uniqueFilePath(const QString& path);
// The same, where a path is free when neither a file nor taken has it.
QString uniqueFilePath(const QString& path, const std::function<bool(const QString&)>& taken);
// name itself when used holds no name equal to it (case ignored: many file
// systems take such names for one), else the first free "base(n).suffix",
// where base ends at the first dot after the name's first character
// ("a.tar.gz" -> "a(1).tar.gz", ".profile" -> ".profile(1)"). The result is
// added to used, lower-cased.
QString uniqueName(const QString& name, QSet<QString>& used);
// Shows a folder in the file manager. Returns false when nothing opened it.
bool openInExplorer(const QString& folderPath);
// Opens a local file, or an http, https or mailto address, with the desktop's
// program for it; any other address is refused (false).
bool shellOpen(const QString& pathOrUrl);
// The longest name safeFileName gives, in UTF-8 bytes: a file system takes
// 255, and the room left is for the "(n)" that makes a name unique.
inline constexpr qsizetype kMaxFileNameBytes = 200;
// The one rule for file names made from outside text (chat names, note
// summaries, contact names): removes \ / : * ? " < > | and control
// characters and trims white space. A result of "." or ".." is refused
// (empty), like an empty one, so the caller falls back to a fixed name and
// a name can never leave or replace its folder. A longer name is cut to
// kMaxFileNameBytes between two characters, keeping its extension (from the
// last dot, when that is at most 32 bytes).
QString safeFileName(const QString& name);
// MD5 of the UTF-8 bytes, 32 lower-case hex digits.
QString md5Hex(const QString& text);
QString md5Hex(const QByteArray& bytes);
// A device id as the name of its cache folder: the id itself when it is made
// of [A-Za-z0-9._-], is not "." or ".." and fits a folder name (255 bytes),
// else its MD5 (also for an empty id), so the folder always lies inside the
// cache root.
QString cacheFolderName(const QString& id);
// Deletes a folder tree, hidden entries included. Links are removed as
// entries and never followed, so nothing outside the folder is touched.
// Returns false when something remained.
bool removeDirRecursively(const QString& folderPath);
// True when relative, once cleaned, names something inside base (not base
// itself): no absolute path, no ".." escaping it.
bool isInsideFolder(const QString& base, const QString& relative);
// Working files that hold the user's data lie in the temporary folder under
// "<prefix>-<process id>-XXXXXX", a template for QTemporaryFile or
// QTemporaryDir, so that those of a killed process can be told apart.
QString processTempTemplate(const QString& prefix);
// Removes the files and folders of processTempTemplate(prefix) whose process
// no longer runs: what killed runs left.
void removeDeadProcessTemps(const QString& prefix);

namespace fileutils_testing {
// Forgets the cached data root so that a test can start from a new home.
void resetDataRoot();
}

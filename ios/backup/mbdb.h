#pragma once
// "Manifest.mbdb", the file index of an iTunes-format backup folder: its
// records, the codec of the file and the hashed names under which the backup
// keeps every file. All integers of the file are big-endian.
//
// Every failure throws std::runtime_error; a failed read or write carries the
// device's errorString() in UTF-8. Callable from any thread; an index is a
// plain value owned by its caller.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class QIODevice;

// A length-prefixed string: length 0xFFFF means absent (no bytes follow),
// 0 a present empty string. Present strings hold at most 0xFFFE bytes.
struct MbdbString {
    static constexpr quint16 kAbsent = 0xFFFF;

    quint16 length = kAbsent;
    QByteArray bytes;

    // True for a length of 1 to 0xFFFE (an empty string counts as absent here).
    bool isPresent() const { return length != 0 && length != kAbsent; }
    // The bytes as UTF-8 up to the first NUL; "" when not present.
    QString toString() const;
    // Stores the bytes and makes the length their count (empty: present, empty).
    void setBytes(const QByteArray& b);
    // The same bytes as UTF-8.
    static MbdbString fromText(const QString& text);

    bool operator==(const MbdbString&) const = default;
};

struct MbdbRecord {
    MbdbString domain;
    MbdbString path;
    MbdbString linkTarget;
    MbdbString dataHash;       // 20 raw bytes of the content's SHA-1; absent for folders
    MbdbString encryptionKey;  // encrypted backups: 4 bytes, then the 40-byte wrapped file key
    quint16 mode = 0;
    quint32 inodeHigh = 0;
    quint32 inodeLow = 0;
    quint32 uid = 0;
    quint32 gid = 0;
    quint32 mtime = 0;
    quint32 atime = 0;
    quint32 ctime = 0;
    quint64 size = 0;
    quint8 protectionClass = 0;
    QList<QPair<MbdbString, MbdbString>> properties;

    // The record's file name inside the backup folder.
    QString hashedName() const;
    // A folder by its mode's file-type bits (a size of 0 says nothing: empty
    // regular files exist).
    bool isFolder() const;

    bool operator==(const MbdbRecord&) const = default;
};

// Records keyed by their hashed name.
using MbdbIndex = QHash<QString, MbdbRecord>;

// Unix modes the system writes for the records it adds.
constexpr quint16 kMbdbFolderMode = 040700;
constexpr quint16 kMbdbFileMode = 0100644;

// Field codec: each reads or writes exactly its width or throws.
quint8 readUInt8(QIODevice& dev);
quint16 readUInt16BE(QIODevice& dev);
quint32 readUInt32BE(QIODevice& dev);
quint64 readUInt64BE(QIODevice& dev);
// A string cut short by the end of the device throws.
MbdbString readMbdbString(QIODevice& dev);
void writeUInt8(QIODevice& dev, quint8 v);
void writeUInt16BE(QIODevice& dev, quint16 v);
void writeUInt32BE(QIODevice& dev, quint32 v);
void writeUInt64BE(QIODevice& dev, quint64 v);
// Refuses a present string whose length differs from its byte count.
void writeMbdbString(QIODevice& dev, const MbdbString& s);

// One record in file order; throws at any field that cannot be read whole.
MbdbRecord readMbdbRecord(QIODevice& dev);
// Refuses more than 255 properties: the count is one byte.
void writeMbdbRecord(QIODevice& dev, const MbdbRecord& r);

// Lower-case hex SHA-1 of the UTF-8 of domain + "-" + path.
QString hashedFileName(const QString& domain, const QString& path);
// 20-byte SHA-1 of the file's content; throws when it cannot be read whole.
QByteArray sha1OfFile(const QString& path);
// The writer's order: domain text, then path text (QString::compare).
bool mbdbRecordLessThan(const MbdbRecord& a, const MbdbRecord& b);
// Sorts into that order (stable), decoding each record's texts once.
void sortMbdbRecords(QList<MbdbRecord>& records);

// The index in bytes (header included), as readMbdb reads it from a file.
MbdbIndex parseMbdb(const QByteArray& bytes);
// The bytes of the file at path for parseMbdb: all of them, or only the
// first few where they are not an index's header. A file that is not a
// regular one, or that cannot be read, throws.
QByteArray readMbdbBytes(const QString& path);
// Reads the whole index. A header other than "mbdb" 05 00, or a file that
// ends inside a record, throws. A later record with the same hashed name
// replaces an earlier one.
MbdbIndex readMbdb(const QString& path);
// Sorts the records and writes them to a temporary file beside path that then
// replaces it, so a failure never leaves a half-written index.
void writeMbdb(QList<MbdbRecord> records, const QString& path);
// Records a file that already lies in the backup folder (localFile) as
// domain/relativePath: adds the missing parent folder records (deepest first)
// and the file's record, each with the next inode number above the largest
// of the index (unsigned, as the field is); a record that exists keeps its
// mode, inode and owner. Either way the file record takes the file's SHA-1,
// size and times. Throws when the file cannot be read.
void addFileToMbdb(MbdbIndex& index, const QString& localFile, const QString& domain, const QString& relativePath);
// Drops the records of a replaced SQLite database's companions (its "-wal",
// "-shm" and "-journal" files): they belong to the old content, and SQLite on
// the device would replay an old log's pages over the new file. Whatever they
// held must already be in the replacement.
void removeMbdbDatabaseCompanions(MbdbIndex& index, const QString& domain, const QString& databasePath);

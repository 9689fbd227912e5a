/*
 * Speaks AFC over a ServiceConnection. Each public call builds its parameters from little-endian
 * words and NUL-ended UTF-8 paths; request writes a 40-byte header and those parameters in one
 * send, then mobiledevice_afc_receive_packet reads the reply header and a bounded payload and
 * sorts the reply by operation. A status reply throws unless the caller passes a slot for its
 * code. File writes send the header with the handle and then the chunk separately. Vending a
 * house-arrest container is a separate plist exchange over the same kind of connection.
 */
#include "mobiledevice_afc.h"

#include "CFType.h"
#include "ServiceConnection.h"
#include "mobiledevice_socket.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Values of the header's operation field; the only reply kinds accepted are Status, Data,
// FileOpenResult and FileTellResult.
enum Operation : quint64 {
    OpStatus = 1,
    OpData = 2,
    OpReadDir = 3,
    OpRemovePath = 8,
    OpMakeDir = 9,
    OpGetFileInfo = 10,
    OpFileOpen = 13,
    OpFileOpenResult = 14,
    OpFileRead = 15,
    OpFileWrite = 16,
    OpFileTellResult = 19,
    OpFileClose = 20,
    OpRenamePath = 24,
    OpFileLock = 27,
};

constexpr qint64 kHeaderSize = 40;

// 40 bytes on the wire, every field little-endian.
struct AfcPacketHeader {
    // entireLength counts the header plus everything the request carries; thisLength counts only
    // the header plus the parameters sent with it. They differ only for a file write.
    quint64 entireLength = 0;
    quint64 thisLength = 0;
    quint64 packetNumber = 0;
    quint64 operation = 0;

    // out must hold 40 bytes: an 8-byte marker, then the four fields at offsets 8, 16, 24 and 32.
    void write(char* out) const {
        std::memcpy(out, "CFA6LPAA", 8);
        qToLittleEndian(entireLength, out + 8);
        qToLittleEndian(thisLength, out + 16);
        qToLittleEndian(packetNumber, out + 24);
        qToLittleEndian(operation, out + 32);
    }
};

struct Reply {
    quint64 operation = 0;
    // The payload after the header: data, names or a result word, and empty for a status reply.
    QByteArray payload;
};

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toUtf8().toStdString()); }

ServiceConnection& connectionOf(const AfcSocket& socket) {
    // A missing or closed connection throws before any byte is sent.
    if (!socket.connection || !socket.connection->isOpen())
        fail(QStringLiteral("AFC connection is not open."));
    return *socket.connection;
}

AfcPacketHeader mobiledevice_afc_init_header(const AfcSocket& socket, quint64 operation) {
    AfcPacketHeader h;
    // The packet number is the connection's number sign-extended; 0 stands out as 0xFFFFFFFF.
    h.packetNumber = socket.number == 0 ? quint64(0xFFFFFFFFu) : quint64(qint64(socket.number));
    h.operation = operation;
    return h;
}

void mobiledevice_afc_send_packet(const AfcSocket& socket, const AfcPacketHeader& header, const QByteArray& params) {
    ServiceConnection& c = connectionOf(socket);
    // Header and parameters leave in one send: one wake-up of the peer per request.
    QByteArray packet(kHeaderSize, Qt::Uninitialized);
    header.write(packet.data());
    packet += params;
    const qint64 sent = mobiledevice_send(c, packet.constData(), packet.size(), kDeviceMessageTimeoutMs);
    // Fewer than 40 bytes sent counts as a header failure; anything short of the full packet after
    // that counts as a content failure.
    if (sent < kHeaderSize)
        fail(QStringLiteral("send AFC header (%1) error.").arg(header.operation));
    if (sent != packet.size())
        fail(QStringLiteral("send AFC content (%1) error.").arg(header.operation));
}

// The first 8 payload bytes as a number; missing bytes count as 0.
quint64 firstWord(const QByteArray& payload) {
    char word[8] = {};
    // Copies at most 8 bytes onto zeros: an empty payload gives 0, and a 3-byte payload fills only
    // the low bytes.
    std::memcpy(word, payload.constData(), size_t(std::min<qsizetype>(8, payload.size())));
    return qFromLittleEndian<quint64>(word);
}

[[noreturn]] void failStatus(quint64 code) {
    fail(QStringLiteral("read AFC failed, received AFC_OP_STATUS, param1=%1.").arg(code));
}

// One reply. status: when given, a status reply's code goes there and
// nothing throws for it; otherwise a code other than 0 throws. A status
// reply's payload comes back empty.
Reply mobiledevice_afc_receive_packet(const AfcSocket& socket, quint64* status = nullptr) {
    ServiceConnection& c = connectionOf(socket);
    char bytes[kHeaderSize];
    if (mobiledevice_recv(c, bytes, kHeaderSize, kDeviceMessageTimeoutMs) < kHeaderSize)
        fail(QStringLiteral("read AFC header failed."));
    Reply reply;
    reply.operation = qFromLittleEndian<quint64>(bytes + 32);
    // The length is taken from the low 32 bits of entireLength read as signed, minus the header.
    // For example, 48 gives an 8-byte payload, while 40 or less gives none.
    const qint64 payloadLength = qint64(qFromLittleEndian<qint32>(bytes + 8)) - kHeaderSize;
    // Checked before resize, so an oversized announcement never allocates memory.
    if (payloadLength > kAfcMaxPayload)
        fail(QStringLiteral("read AFC failed, reply of %1 bytes is over the limit of %2 bytes.")
                 .arg(payloadLength)
                 .arg(kAfcMaxPayload));
    if (payloadLength > 0) {
        reply.payload.resize(payloadLength);
        if (mobiledevice_recv(c, reply.payload.data(), payloadLength, kDeviceMessageTimeoutMs) != payloadLength)
            fail(QStringLiteral("read AFC file block data failed."));
    }
    switch (reply.operation) {
    case OpData:
    case OpFileOpenResult:
    case OpFileTellResult:
        return reply;
    case OpStatus: {
        const quint64 code = firstWord(reply.payload);
        if (status)
            *status = code;
        else if (code != 0)
            failStatus(code);
        // The code is no content: as file bytes or names it would garble what the caller stores.
        reply.payload.clear();
        return reply;
    }
    default:
        fail(QStringLiteral("read AFC failed, Unknown operation code received %1, param1=%2.")
                 .arg(reply.operation)
                 .arg(firstWord(reply.payload)));
    }
}

// One little-endian 8-byte parameter, such as a handle, mode or length.
QByteArray word(quint64 v) {
    QByteArray b(8, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

// The trailing NUL ends the path on the wire; rename relies on it to send two paths back to back.
QByteArray pathBytes(const QString& path) { return path.toUtf8() + '\0'; }

// One request whose parameters all sit inside this length, and its reply.
Reply request(const AfcSocket& socket, quint64 operation, const QByteArray& params, quint64* status = nullptr) {
    AfcPacketHeader h = mobiledevice_afc_init_header(socket, operation);
    // All parameters travel in this one packet, so both lengths are the same.
    h.entireLength = h.thisLength = quint64(kHeaderSize + params.size());
    mobiledevice_afc_send_packet(socket, h, params);
    return mobiledevice_afc_receive_packet(socket, status);
}

// The pieces of payload that a NUL ends; bytes after the last NUL are dropped.
QStringList nulTerminated(const QByteArray& payload) {
    QStringList out;
    qsizetype start = 0;
    // Each NUL closes one piece: "a\0b\0c" gives "a" and "b".
    for (qsizetype nul; (nul = payload.indexOf('\0', start)) >= 0; start = nul + 1)
        out.append(QString::fromUtf8(payload.constData() + start, nul - start));
    return out;
}

}  // namespace

QStringList mobiledevice_afc_read_directory(const AfcSocket& socket, const QString& path) {
    return nulTerminated(request(socket, OpReadDir, pathBytes(path)).payload);
}

QMap<QString, QString> mobiledevice_afc_get_file_info(const AfcSocket& socket, const QString& path, bool* missing) {
    quint64 status = 0;
    // The status slot lets a not-found answer come back as a flag instead of an exception.
    const Reply reply = request(socket, OpGetFileInfo, pathBytes(path), &status);
    if (missing)
        *missing = status == kAfcObjectNotFound;
    // Any other nonzero code throws, and so does not-found when the caller passed no missing.
    if (status != 0 && !(missing && *missing))
        failStatus(status);
    QMap<QString, QString> info;
    QString key;
    // The pieces alternate key and value; a final key without a value is dropped.
    for (const QString& piece : nulTerminated(reply.payload)) {
        if (key.isEmpty()) {
            key = piece;
        } else {
            info.insert(key, piece);
            key.clear();
        }
    }
    return info;
}

void mobiledevice_afc_make_dir(const AfcSocket& socket, const QString& path) { request(socket, OpMakeDir, pathBytes(path)); }

void mobiledevice_afc_remove_path(const AfcSocket& socket, const QString& path) {
    request(socket, OpRemovePath, pathBytes(path));
}

void mobiledevice_afc_rename_path(const AfcSocket& socket, const QString& from, const QString& to) {
    request(socket, OpRenamePath, pathBytes(from) + pathBytes(to));
}

quint64 mobiledevice_afc_file_open(const AfcSocket& socket, const QString& path, quint64 mode) {
    const Reply r = request(socket, OpFileOpen, word(mode) + pathBytes(path));
    // A status reply comes back with an empty payload and yields 0.
    return r.payload.isEmpty() ? 0 : firstWord(r.payload);
}

void mobiledevice_afc_file_close(const AfcSocket& socket, quint64 handle) { request(socket, OpFileClose, word(handle)); }

quint32 mobiledevice_afc_file_read(const AfcSocket& socket, quint64 handle, char* buffer, quint32 length) {
    quint32 total = 0;
    while (total < length) {
        // For example, 100000 bytes are asked for as 65536 and then 34464.
        const quint32 chunk = std::min(length - total, kAfcReadChunk);
        const Reply r = request(socket, OpFileRead, word(handle) + word(chunk));
        // A status 0 reply also arrives with an empty payload, so it ends the loop like an empty
        // data reply.
        if (r.payload.isEmpty())
            break;
        // A device that sends more than asked is cut at the caller's space.
        const quint32 n = quint32(std::min<qint64>(r.payload.size(), length - total));
        std::memcpy(buffer + total, r.payload.constData(), n);
        total += n;
    }
    return total;
}

quint32 mobiledevice_afc_file_write(const AfcSocket& socket, quint64 handle, const char* data, quint32 length) {
    quint32 total = 0;
    while (total < length) {
        const quint32 chunk = std::min(length - total, kAfcWriteChunk);
        AfcPacketHeader h = mobiledevice_afc_init_header(socket, OpFileWrite);
        // The header announces the chunk that follows it separately; for a 32768-byte chunk this
        // is 32816, while thisLength is 48.
        h.entireLength = quint64(kHeaderSize + 8) + chunk;
        h.thisLength = kHeaderSize + 8;
        mobiledevice_afc_send_packet(socket, h, word(handle));
        // The header announced the whole chunk: it goes out whole (mobiledevice_send
        // continues after partial sends) or the write fails before the reply is read.
        if (mobiledevice_send(*socket.connection, data + total, chunk, kDeviceMessageTimeoutMs) != chunk)
            fail(QStringLiteral("write AFC file error."));
        // Only a status reply's code is checked here; a nonzero code throws and leaves earlier
        // chunks written.
        mobiledevice_afc_receive_packet(socket);
        total += chunk;
    }
    return total;
}

quint32 mobiledevice_afc_file_lock(const AfcSocket& socket, quint64 handle, quint32 operation) {
    quint64 status = 0;
    // A reply other than a status leaves status at 0.
    request(socket, OpFileLock, word(handle) + word(operation), &status);
    return quint32(status);
}

void mobiledevice_house_arrest_vend_container(ServiceConnection& connection, const QString& appId) {
    CFType command = CFType::newDictionary();
    command.set(QStringLiteral("Command"), CFType::fromString(QStringLiteral("VendContainer")))
        .set(QStringLiteral("Identifier"), CFType::fromString(appId));
    mobiledevice_sendmsg(connection, command, false, kDeviceMessageTimeoutMs);
    const CFType reply = mobiledevice_recmsg(connection, command, kDeviceMessageTimeoutMs);
    // Any Error entry in the reply counts as a missing app.
    if (!reply.value(QStringLiteral("Error")).isEmpty())
        fail(QStringLiteral("can not find %1.").arg(appId));
}

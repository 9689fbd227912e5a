/*
 * Forwards reads, writes and close on the handle that AfcConnection::open filled in, turning a
 * thrown std::exception into -1 or a silent close.
 */
#include "AfcFile.h"

#include <exception>

int AfcFile::read(char* buffer, int length) {
    // Returns before the quint32 cast, where a negative length would become a huge count.
    if (length <= 0)
        return 0;
    try {
        return int(mobiledevice_afc_file_read(socket_, handle_, buffer, quint32(length)));
    } catch (const std::exception&) {
        return -1;
    }
}

int AfcFile::write(const char* data, int length) {
    if (length <= 0)
        return 0;
    try {
        return int(mobiledevice_afc_file_write(socket_, handle_, data, quint32(length)));
    } catch (const std::exception&) {
        return -1;
    }
}

void AfcFile::close() {
    if (handle_ == 0)
        return;
    try {
        mobiledevice_afc_file_close(socket_, handle_);
    } catch (const std::exception&) {
        // A connection closed first, or a device gone: the handle is dead either way.
    }
    handle_ = 0;
}

#pragma once
// One open file on a device's file service, filled by AfcConnection::open.
// It borrows the connection: close the file (or let it go) before the
// connection is closed or destroyed. Nothing here throws: a failure is -1.
// Used by one thread at a time, with its connection.
#include "mobiledevice_afc.h"

class AfcFile {
public:
    AfcFile() = default;
    ~AfcFile() { close(); }
    AfcFile(const AfcFile&) = delete;
    AfcFile& operator=(const AfcFile&) = delete;

    bool isOpen() const { return handle_ != 0; }
    // The count read (0 at the end of the file), or -1 on any failure.
    int read(char* buffer, int length);
    // The count written, or -1 on any failure (some bytes may have gone).
    int write(const char* data, int length);
    // Sends the close when a file is open, ignoring its failure; the file is
    // closed afterwards in every case. Idempotent.
    void close();

private:
    friend class AfcConnection;
    AfcSocket socket_;
    quint64 handle_ = 0;
};

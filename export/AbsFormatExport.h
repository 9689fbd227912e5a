#pragma once
// The frame of every writer of an export format, over the record type T it
// writes (_MsgMessage, pim::_Contact const). Threads create a writer on the
// heap and use it only through this base, on one worker thread.
//
// Contract: the constructor opens nothing. begin() creates or opens the output
// and writes what precedes the first record; write() adds one record after
// the earlier ones (never reordering); both throw std::runtime_error with a
// UTF-8 message meant for the user. end() writes what follows the last
// record, flushes and closes, and throws nothing. The destructor releases
// whatever is still open without completing the output.
template <typename T>
class AbsFormatExport {
public:
    virtual ~AbsFormatExport() = default;
    virtual void begin() = 0;
    virtual void write(const T& record) = 0;
    virtual void end() = 0;
};

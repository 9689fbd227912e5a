#pragma once
// One output channel of the backup tool, read as it arrives: the last
// percent its progress bar showed, whether any line holds "error" (any
// case), and its last bytes for the failure text. Lines end at "\n" or "\r"
// (the bar is redrawn with carriage returns); a line over maxLine bytes is
// taken as it stands. Pure: no I/O.
#include <QByteArray>

#include <optional>

class BackupToolOutput {
public:
    static constexpr qsizetype kKeptBytes = 64 * 1024;
    static constexpr qsizetype kMaxLine = 64 * 1024;

    void feed(const QByteArray& bytes);
    // Takes the unfinished last line.
    void finish();

    bool sawError() const { return sawError_; }
    std::optional<double> percent() const { return percent_; }
    // The last kKeptBytes, up to the first NUL byte.
    QByteArray text() const;

    // The percent that one line shows ("[====   ]  45%"), if any; 0 to 100.
    static std::optional<double> progressOfLine(const QByteArray& line);

private:
    void line(const QByteArray& text);

    QByteArray pending_;
    QByteArray kept_;
    bool sawError_ = false;
    std::optional<double> percent_;
};

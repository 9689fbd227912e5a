// Test helper: reads the property list in a file as the program reads one
// from outside, with the process's address space limited to what it holds
// once the file is read plus a margin, and prints how the read ended: the
// bound that refused it (as its number), the byte where it stopped and the
// text, or "read".
// Usage: plist_read_limited FILE MARGIN_BYTES
#include "PlistReader.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = file.readAll();
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + std::strtoull(argv[2], nullptr, 10);
    const rlimit space{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &space) != 0)
        return 2;
    const PlistRead read = readPlist(bytes);
    if (read.tree)
        std::printf("read\n");
    else
        std::printf("%d %lld %s\n", int(read.refused), static_cast<long long>(read.offset),
                    read.reason.toUtf8().constData());
    return 0;
}

// plist_corpus_runner FILE|FOLDER...: reads every file given, and every file
// of every folder given, as a property list, once each: what the fuzz
// corpora reach of the readers, measured by scripts/fuzz-coverage.sh.
#include "PlistReader.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    int read = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QStringList files;
        if (QFileInfo(path).isDir()) {
            for (QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
                files << it.next();
        } else {
            files << path;
        }
        for (const QString& name : files) {
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
                return 1;
            }
            (void)readPlist(file.readAll());
            ++read;
        }
    }
    std::printf("%d files read\n", read);
    return 0;
}

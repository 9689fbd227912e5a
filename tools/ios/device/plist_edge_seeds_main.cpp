// qv-plist-edge-seeds FOLDER: writes the seeds of the plist fuzz targets that
// hold a counted object (data, an ASCII or UTF-16 string, an array, a set, a
// dictionary) as the last object before the offset table, with offsets of
// one and of two bytes: its count read from an integer whose marker is the
// table's first byte (of one byte, or of two whose count runs on past the
// trailer), from an integer the table cuts, or its contents cut by the table.
#include "BinaryPlistMutator.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

struct Kind {
    const char* name;
    QByteArray object;  // whole, referencing the string at index 1
    quint8 count;       // read from the table: of a container none, which leaves no reference to check
};

// A root array of the string "ab" and the object of kind at the end.
BinaryPlistLayout listWith(const Kind& kind, int offsetWidth) {
    BinaryPlistLayout list;
    list.runs = {QByteArray("\xA2\x01\x02", 3), "\x52" "ab", kind.object};
    list.entries = {{0, 0}, {1, 0}, {2, 0}};
    list.offsetWidth = offsetWidth;
    return list;
}

struct Variant {
    const char* name;
    EdgeCut cut;
    int countWidthLog2;
    int tableIntegerLog2;  // the integer the table begins with; -1: none
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const Kind kinds[] = {
        {"data", "\x43xyz", 4},
        {"ascii", "\x53" "abc", 4},
        {"utf16", QByteArray("\x62\0a\0b", 5), 2},
        {"array", QByteArray("\xA2\x01\x01", 3), 0},
        {"set", QByteArray("\xC1\x01", 2), 0},
        {"dictionary", QByteArray("\xD1\x01\x01", 3), 0},
    };
    const Variant variants[] = {
        {"count_from_table", EdgeCut::Marker, 0, 0},
        {"long_count_from_table", EdgeCut::Marker, 0, 1},
        {"count_into_table", EdgeCut::PartOfCount, 1, -1},
        {"contents_into_table", EdgeCut::PartOfContents, 0, -1},
    };
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    for (const Kind& kind : kinds)
        for (const Variant& variant : variants)
            for (const int offsetWidth : {1, 2}) {
                BinaryPlistLayout list = listWith(kind, offsetWidth);
                moveToEdge(list, 2, variant.cut, variant.countWidthLog2);
                if (variant.tableIntegerLog2 >= 0)
                    tableBeginsWithInteger(list, variant.tableIntegerLog2, kind.count);
                const QString name = QStringLiteral("edge_%1_%2_offsets%3.bplist")
                                         .arg(QLatin1String(kind.name), QLatin1String(variant.name))
                                         .arg(offsetWidth);
                QFile file(folder.filePath(name));
                const QByteArray bytes = list.encode();
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
                    !file.flush()) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
                    return 1;
                }
            }
    return 0;
}

#include "PlistReader.h"

#include "BinaryPlistReader.h"
#include "XmlPlistReader.h"

PlistRead readPlist(const QByteArray& bytes) {
    if (bytes.size() < 8)
        return {};
    return bytes.startsWith("bplist00") ? readBinaryPlist(bytes) : readXmlPlist(bytes);
}

void* plistParsed(const QByteArray& bytes, PlistBound* refused) {
    const PlistRead read = readPlist(bytes);
    if (refused)
        *refused = read.refused;
    return read.tree;
}

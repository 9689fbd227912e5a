#include "PlistReader.h"

#include "BinaryPlistReader.h"
#include "XmlPlistReader.h"

#include <QDebug>

#include <new>

PlistRead readPlist(QByteArrayView bytes) {
    try {
        return bytes.size() > 8 && bytes.startsWith("bplist00") ? readBinaryPlist(bytes) : readXmlPlist(bytes);
    } catch (const std::bad_alloc&) {
        PlistRead read;
        read.refused = PlistBound::OutOfMemory;
        read.reason = plistBoundText(read.refused);
        return read;
    }
}

PlistRef plistParsed(QByteArrayView bytes, const QString& source, PlistBound* refused) {
    PlistRead read = readPlist(bytes);
    if (refused)
        *refused = read.refused;
    // No bytes at all (an empty reply, a blob never set) are no list, but no news either.
    if (!read.tree && !bytes.isEmpty())
        qWarning().noquote() << QStringLiteral("The property list from %1 (%2 bytes) was refused at byte %3: %4")
                                    .arg(source.isEmpty() ? QStringLiteral("an unnamed source") : source)
                                    .arg(bytes.size())
                                    .arg(read.offset)
                                    .arg(read.reason);
    return std::move(read.tree);
}

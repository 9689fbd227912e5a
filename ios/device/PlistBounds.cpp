#include "PlistBounds.h"

#include <QCoreApplication>

QString plistBoundText(PlistBound bound) {
    switch (bound) {
    case PlistBound::Within:
        return {};
    case PlistBound::TooDeep:
        return QCoreApplication::translate("PlistBounds", "The property list nests deeper than %1 levels.")
            .arg(kMaxPlistDepth);
    case PlistBound::TooManyValues:
        return QCoreApplication::translate("PlistBounds", "The property list refers to its parts so often that "
                                                          "reading it would take too much memory.");
    case PlistBound::TooLarge:
        return QCoreApplication::translate("PlistBounds", "The property list holds more than %L1 values or %L2 MB "
                                                          "of text and data, more than this program reads.")
            .arg(kMaxPlistValues)
            .arg(kMaxPlistBytes >> 20);
    case PlistBound::Circular:
        return QCoreApplication::translate("PlistBounds", "The property list contains itself.");
    case PlistBound::OutOfMemory:
        return QCoreApplication::translate("PlistBounds", "There is not enough memory to read the property list.");
    }
    return {};
}

#pragma once
// Resource paths and the maker's texts used by the application's windows.
#include <QString>

namespace shellres {
// The product picture of the start page and the about box.
QString productPicture();
// The icon of a menu entry, node action or page by its file name
// ("home.png"); empty when the picture is not among the resources.
QString icon(const QString& name);
// The notice line naming the maker, with the current year when withYear.
QString makerNotice(bool withYear);
}  // namespace shellres

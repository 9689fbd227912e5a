#pragma once
// The notes shown before a transfer through a device backup, shared by the
// messages and call history pages.
#include "gui/BoxText.h"

#include <QString>

namespace transfernotes {

// The guide page on turning Find My iPhone off, on the maker's web server;
// empty when no server is configured.
QString findMyIphoneGuide();

// note, a translated rich text, with its %1 replaced by "detail": a link to
// guide, or the bare word when guide is empty.
BoxText withGuideLink(const QString& note, const QString& guide = findMyIphoneGuide());

}  // namespace transfernotes

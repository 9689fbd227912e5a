#pragma once
#include <QUrl>

// Hands a folder, file or web address to the desktop. One process-wide
// instance; tests put a recording fake in its place.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl& url) = 0;
};

// The current opener (QDesktopServices unless replaced). Not owned by the caller.
UrlOpener& urlOpener();
// Replaces the opener; nullptr restores the desktop one. The caller keeps ownership.
void setUrlOpener(UrlOpener* opener);

#include "UrlOpener.h"

#include <QDesktopServices>

#include <atomic>

namespace {

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

DesktopUrlOpener desktopOpener;
std::atomic<UrlOpener*> current{&desktopOpener};

}  // namespace

UrlOpener& urlOpener() { return *current.load(); }

void setUrlOpener(UrlOpener* opener) { current.store(opener ? opener : &desktopOpener); }

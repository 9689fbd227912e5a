// libFuzzer entry over the vCard reader: the line parser fed in two pieces
// (so chunk edges are exercised), then every parsed card built into a
// contact and written back.
#include "export/VCardExport.h"
#include "export/VCardImport.h"
#include "export/VCardLineParser.h"
#include "export/VCardProperty.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    VCardLineParser* parser = VCardLineParser::create();
    VCardLineParser::setPropertyHandler(parser, [](void*, const char*, const VCardParam*) {});
    VCardLineParser::setValueHandler(parser, [](void*, const char*, int) {});
    const int half = int(size / 2);
    VCardLineParser::feed(parser, bytes.constData(), half, false);
    VCardLineParser::feed(parser, bytes.constData() + half, int(size) - half, true);
    VCardLineParser::destroy(parser);

    for (const VCard& card : parseVCard(bytes)) {
        for (const VCardProperty& p : card)
            (void)p.components();
        const pim::_Contact contact = VCardImport::contact(card);
        (void)VCardExport::card(contact);
    }
    return 0;
}

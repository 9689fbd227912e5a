// Phone-supplied "$ent:" payloads: the id parser and every kind's decoder,
// then the encoder over what was decoded; and the id mappings of the phone's
// answers to restored contacts.
#include "android/contactcodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString payload = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList fields = payload.split(QLatin1Char(','));
    int kind = 0;
    qint64 contact = 0, second = 0, row = 0;
    contactcodec::parseAndroidEntityId(fields.value(0), &kind, &contact, &second, &row);
    for (int k = 0; k <= 14; ++k) {
        pim::_Entity entity;
        contactcodec::decodeAndroidEntity(fields, k, entity);
        contactcodec::encodeAndroidEntity(k, contact, second, entity);
    }
    contactcodec::parseIdMappings(payload);
    return 0;
}

// libFuzzer entry over the key bag parser and the unlock that reads it. The
// password is "pw"; inputs asking for more than 16 rounds skip the unlock, so
// that the key derivation does not dominate the run.
#include "ios/backup/BackupKeyBag.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    BackupKeyBag bag = parseKeyBag(bytes);
    if (keyBagTagInt(bag.header, QStringLiteral("ITER")) <= 16)
        (void)unlockKeyBag("pw", bag);
    const QByteArray wrapped = bytes.right(40);
    for (auto it = bag.classes.cbegin(); it != bag.classes.cend(); ++it)
        (void)unwrapFileKey(bag, it.key(), wrapped);
    return 0;
}

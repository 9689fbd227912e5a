// libFuzzer entry over the key bag parser and the unlock that reads it. The
// password is "pw"; inputs asking for 17 rounds up to the ceiling skip the
// unlock, so that the key derivation does not dominate the run.
#include "ios/backup/BackupKeyBag.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    BackupKeyBag bag = parseKeyBag(bytes);
    const qint32 rounds = keyBagTagInt(bag.header, QStringLiteral("ITER"));
    if (rounds <= 16 || rounds > kMaxKeyBagIterations)
        (void)unlockKeyBag("pw", bag);
    const QByteArray wrapped = bytes.right(40);
    for (auto it = bag.classes.cbegin(); it != bag.classes.cend(); ++it)
        (void)unwrapFileKey(bag, it.key(), wrapped);
    return 0;
}

#include "CombineRuleTable.h"

#include <array>

namespace combinerule {
namespace {

QStringList keys(std::initializer_list<int> numbers) {
    QStringList out;
    for (int n : numbers)
        out << QStringLiteral("data%1").arg(n);
    return out;
}

using Table = std::array<KindKeys, 14>;  // index = kind; 0 and 1 stay empty

Table makeLocal() {
    Table t;
    t[2] = {keys({4}), keys({4}), keys({4}), keys({4, 15}), true};
    t[3] = {keys({1}), keys({1}), keys({1, 2, 3}), keys({1, 2, 3}), false};
    t[4] = t[3];
    t[5] = {keys({1}), keys({1}), keys({1}), keys({1}), true};
    t[6] = {keys({1}), keys({1}), keys({1, 2, 3}), keys({1, 2, 3}), false};
    t[7] = {keys({1}), keys({1}), keys({1}), keys({1, 2}), true};
    t[8] = {keys({1}), keys({1, 5, 6}), keys({1, 5, 6, 2, 3}), keys({1, 5, 6, 2, 3}), false};
    t[9] = {keys({1}), keys({1}), keys({1}), keys({1}), false};
    t[10] = {keys({1, 5, 4}), keys({1, 5, 4}), keys({1, 5, 4}), keys({1, 5, 4}), true};
    t[11] = {keys({1}), keys({1}), keys({1, 2, 3}), keys({1, 2, 3}), false};
    t[12] = {keys({1}), keys({1}), keys({10, 11, 8, 7, 4, 9, 2, 3}), keys({1, 10, 11, 8, 7, 4, 9, 2, 3}), false};
    t[13] = {keys({1}), keys({1}), keys({1, 2, 3}), keys({1, 2, 3}), false};
    return t;
}

Table makeIos() {
    Table t = makeLocal();
    t[6].match = keys({1, 2});
    t[7] = {};
    t[8] = {keys({1}), keys({1, 5}), keys({1, 5, 2, 3}), keys({1, 5, 2, 3}), false};
    t[9].single = true;
    t[11].match = keys({1, 2});
    return t;
}

const KindKeys& pick(const Table& t, int kind) {
    static const KindKeys none;
    return kind >= 2 && kind <= 13 ? t[size_t(kind)] : none;
}

}  // namespace

const KindKeys& localKeys(int kind) {
    static const Table t = makeLocal();
    return pick(t, kind);
}

const KindKeys& iosKeys(int kind) {
    static const Table t = makeIos();
    return pick(t, kind);
}

}  // namespace combinerule
